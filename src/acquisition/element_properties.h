#pragma once
// The "Element Properties" dialog as a form model: the texts, lists, options
// and enables of one channel of the element editor's working sample, the
// reactions that propose values while the operator types, the empirical PHA
// defaults of EMPPHA.DAT, and the ordered, all-or-nothing save into the
// channel. The Qt dialog mirrors this model.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/typed_number.h"

namespace tarvelin {

struct ElementPropertiesForm {
    std::string FrameCaption = "Enter Element Symbol and X-ray Line";
    // The number boxes remember the values they were filled with: OK on a
    // box left alone keeps the value, not its rounded text.
    std::string Element, XRay, Cations, Oxygens;
    ShownNumber Charge;
    bool DisableQuant = false, DisableAcq = false;
    int OffPeakType = 0;  // 0 Linear .. 7 Polynomial
    ShownNumber ExponentialBase, SlopeHigh, SlopeLow;
    std::array<ShownNumber, 3> Polynomial;
    bool MAN = false;       // "MAN" selected, else "Off Peak"
    bool Relative = false;  // "Relative Offset" entry, else "Absolute Position"
    std::string Motor, Crystal;
    ShownNumber OnPeak, HiPeak, LoPeak;
    ShownNumber BaseLine, Window, Gain, Bias, DeadTime;
    bool InteDiff = false;
    std::string SlitSize, SlitPosition, DetectorMode;
    bool Integrated = false;
    ShownNumber InitialStep, MinimumStep, SpecifiedAPF;
    std::string Interference;
    std::string IntegratedLabel = "Integrated Intensity Scan";
    std::string IntegratedCheckCaption = "Use Integrated Intensities";

    std::vector<std::string> Elements, XRays, CationList, OxygenList, Motors, Crystals, SlitSizes, SlitPositions,
        DetectorModes;

    // Enables by control name ("ComboElement", "TextOnPeak", ...); a control
    // not listed is enabled.
    std::map<std::string, bool> Enabled;
    bool IsEnabled(const std::string& control) const {
        const auto it = Enabled.find(control);
        return it == Enabled.end() || it->second;
    }
};

inline ElementPropertiesForm ElementForm;

// The captions of the eight off-peak types.
extern const std::array<const char*, 8> kOffPeakTypeCaptions;

// Fills the form from the channel ElementEditChannel of the working sample.
void GetElmSetElmLoadForm();
// The enabling rules.
void GetElmSetElmSetEnable();
// "Off Peak" or "MAN" clicked (`man` the new selection).
void GetElmSetElmBackgroundUpdate();
// The element, the spectrometer, the crystal changed.
void GetElmSetElmElementUpdate();
void GetElmSetElmMotorUpdate();
void GetElmSetElmCrystalUpdate();
// The operator's edits of the element, line, spectrometer and crystal
// fields: each runs its reaction on absolute positions and switches back to
// relative entry when that is the operator's setting.
void GetElmSetElmChangeElement(const std::string& text);
void GetElmSetElmChangeXRay(const std::string& text);
void GetElmSetElmChangeMotor(const std::string& text);
void GetElmSetElmChangeCrystal(const std::string& text);
// The entry-mode option clicked: converts the off-peak texts.
void GetElmSetElmSelectAbsolute();
void GetElmSetElmSelectRelative();
// Empties the fields so that a save removes the channel.
void GetElmSetElmDelete();
// Validates the form and stores it into the channel; a refused field is
// shown titled "GetElmSetElmSave", raises a refusal and leaves the channel and
// every default as they were.
void GetElmSetElmSave();
// GetElmSetElmSave, then the editor's save and grid refresh.
void GetElmSetElmSaveElement();
// Saves the channel and reports the interferences at its high (1) or low (2)
// off-peak position into the form.
void GetElmSetElmInterferences(int mode);

// Replaces baseline, window, gain and bias from the records of EMPPHA.DAT
// for tunable spectrometer `motor`, `crystal` and the line energy `keV`.
// A missing file or an unreadable field is shown titled
// "GetElmSetElmGetEmpPHA", raises a refusal and changes none of the four.
void GetElmSetElmGetEmpPHA(int motor, const std::string& crystal, float keV, float& baseline, float& window,
                           float& gain, float& bias);

}  // namespace tarvelin
