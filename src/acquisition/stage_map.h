#pragma once
// The stage map: a picture of a sample holder whose edges are stage
// coordinates (Settings.StageBitMap*), the present stage position drawn on
// it, and a click on it that moves the stage there. The window holds the
// picture and the pointer; this is what the picture's points mean.
//
// Window coordinates have their origin at the top left, x to the right and
// y downwards, over a picture area of width W and height H.

#include <cstdint>
#include <string>

namespace tarvelin {

// The stage extents of picture `index` (1..StageBitMapCount): X at the left
// and right edges, Y at the bottom and top edges. Xmin may exceed Xmax (the
// stage X then grows to the left), and likewise for Y.
struct StageMapExtents {
    float Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
};
StageMapExtents StageMapExtentsOf(int index);

// The pictures the map can show, by the file name's extension.
enum class StageMapPictureFormat { Unsupported, Svg, Png };
StageMapPictureFormat StageMapFormatOf(const std::string& fileName);

// Mode 1 converts the window point (x, y) to the stage position (X, Y), mode
// 2 the stage position to the window point, with the extents of the chosen
// picture (RunOptions.StageBitMapIndex) over a W x H picture area. False, and
// nothing converted, without a chosen picture, an empty area or a picture
// whose edges give no conversion.
enum class StageMapConvertMode : std::int16_t { WindowToStage = 1, StageToWindow = 2 };
bool MoveStageMapConvert(StageMapConvertMode mode, double width, double height, double& x, double& y,
                         float& stageX, float& stageY);

// The picture area's height for `width`, so that the area has the stage
// area's proportions (0 without a chosen picture).
double StageMapHeightFor(double width);

// The chosen picture's file in the program folder ("" without one).
std::string StageMapPicturePath();

// Whether a click on the map may move the stage: not while an activity of
// this program runs, nor while another running instance acquires or moves.
bool StageMapMoveAllowed();

// Moves the stage X and Y axes to (X, Y) through the move activity, for a
// modal caller when MoveModalFlag is set.
void MoveStageMapMove(float stageX, float stageY);

// A click at window point (x, y) of a W x H picture area: moves the stage
// there when allowed; true when a move was started.
bool StageMapClick(double width, double height, double x, double y);

// The beam button of the map, as the move window's: insert the Faraday cup or
// blank the beam while the beam is on, else confirm and remove it or unblank;
// both beam buttons follow, then every position is read again.
void StageMapBeamOnOff();

// The text of the stage coordinate under the pointer.
std::string StageMapCoordinateText(float value);

}  // namespace tarvelin
