/*
 * Maps points of a picture to stage positions and back by linear interpolation between the chosen
 * picture's edge coordinates, and turns clicks into stage moves. Both the conversion and the
 * height calculation ask Chosen for the extents on each call, so no extents are kept here and a
 * newly chosen picture counts from the next call. A click is first checked for permission, then
 * converted, and only then handed on as two motor targets.
 */
#include "acquisition/stage_map.h"

#include <cmath>
#include <filesystem>

#include "acquisition/acquire_window.h"
#include "acquisition/activity_start.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/moves.h"
#include "base/activity_start.h"
#include "base/files.h"
#include "base/instrument_state.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/realtime.h"

namespace tarvelin {

namespace {

// The extents are already written to e when equal edges make this return false, so callers must go
// by the result and not by e.
bool Chosen(StageMapExtents& e) {
    const int index = RunOptions.StageBitMapIndex;
    if (index < 1 || index > Settings.StageBitMapCount) return false;
    e = StageMapExtentsOf(index);
    // Equal edges are refused when the settings are read; a map built by
    // hand with them still converts nothing rather than dividing by zero.
    return e.Xmax != e.Xmin && e.Ymax != e.Ymin;
}

}  // namespace

// The index is not checked here; the caller keeps it within 1..StageBitMapCount, as Chosen does.
StageMapExtents StageMapExtentsOf(int index) {
    const ProgramSettings& s = Settings;
    return {s.StageBitMapXmin[index], s.StageBitMapXmax[index], s.StageBitMapYmin[index], s.StageBitMapYmax[index]};
}

StageMapPictureFormat StageMapFormatOf(const std::string& fileName) {
    // Upper-casing makes "holder.Png" match; only the last extension counts, so "holder.svg.bak"
    // is Unsupported.
    const std::string ext = UCase(std::filesystem::path(fileName).extension().string());
    if (ext == ".SVG") return StageMapPictureFormat::Svg;
    if (ext == ".PNG") return StageMapPictureFormat::Png;
    return StageMapPictureFormat::Unsupported;
}

bool MoveStageMapConvert(StageMapConvertMode mode, double width, double height, double& x, double& y,
                         float& stageX, float& stageY) {
    StageMapExtents e;
    // Written as !(width > 0) so that a NaN size is refused along with zero and negative ones.
    if (!Chosen(e) || !(width > 0) || !(height > 0)) return false;
    if (mode == StageMapConvertMode::WindowToStage) {
        stageX = static_cast<float>(e.Xmin + x / width * (double{e.Xmax} - e.Xmin));
        // Window y grows downwards, hence height - y. With X 10..30 and Y 0..10 over a 200 x 100
        // area, point (50, 25) gives stage (15, 7.5), and the other branch turns that back into
        // (50, 25). Points outside the area are extrapolated, not clamped.
        stageY = static_cast<float>(e.Ymin + (height - y) / height * (double{e.Ymax} - e.Ymin));
    } else {
        x = width * (double{stageX} - e.Xmin) / (double{e.Xmax} - e.Xmin);
        y = height - height * (double{stageY} - e.Ymin) / (double{e.Ymax} - e.Ymin);
    }
    return true;
}

double StageMapHeightFor(double width) {
    StageMapExtents e;
    if (!Chosen(e)) return 0;
    // Either axis may run backwards, so only the sizes of the spans count: width 200 with spans of
    // 20 and 10 gives 100.
    return width * std::fabs(double{e.Ymax} - e.Ymin) / std::fabs(double{e.Xmax} - e.Xmin);
}

std::string StageMapPicturePath() {
    const int index = RunOptions.StageBitMapIndex;
    if (index < 1 || index > Settings.StageBitMapCount) return {};
    return (std::filesystem::path(Files.ProgramPath) / Settings.StageBitMapFiles[index]).string();
}

bool StageMapMoveAllowed() { return ActivityStartAllowed() && !Motion.ProcessBusyFlag; }

void MoveStageMapMove(float stageX, float stageY) {
    MoveLoadCurrent();
    MoveLoadMotor(Settings.XMotor, stageX);
    MoveLoadMotor(Settings.YMotor, stageY);
    MoveStartMove(Motion.MoveModalFlag);
}

bool StageMapClick(double width, double height, double x, double y) {
    if (!StageMapMoveAllowed()) return false;
    float stageX = 0, stageY = 0;
    if (!MoveStageMapConvert(StageMapConvertMode::WindowToStage, width, height, x, y, stageX, stageY)) return false;
    // The lambda refers to this call's local stageX and stageY, so it is valid only until the
    // function returns.
    OperatorStart("MoveStageMapMove", [&] { MoveStageMapMove(stageX, stageY); });
    return true;
}

void StageMapBeamOnOff() {
    if (Instrument.BeamOn) {
        RealTimeFaraday(1);
    } else {
        RealTimeConfirmFaraday();
        RealTimeFaraday(2);
    }
    MoveUpdateFaraday(BeamButtonWindow::Move);
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
    RealTimeGetAllPositions();
}

std::string StageMapCoordinateText(float value) { return Trim(MiscAutoFormat(value)); }

}  // namespace tarvelin
