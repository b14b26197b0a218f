// A channel whose element changes in Element Properties: what was assigned
// for the old element goes, the new one takes the run standard richest in
// it, and the save says so when no run standard holds it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "acquisition/element_properties.h"
#include "analysis/element_editor.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

constexpr int kFeKa = 1;  // Fe ka on spectrometer 1
constexpr int kSiKa = 2;  // Si ka on the fixed spectrometer

class ElementChangeTest : public test::SampleAcquisitionTest {
protected:
    // An unknown with every kind of assignment on Fe, and Fe interfering with Si.
    static SampleRecord Assigned() {
        SampleRecord s = Sample(2, "Glass", 7);
        for (const int c : {kFeKa, kSiKa}) s.NumCat[c] = s.NumOxd[c] = 1;
        s.IntfElement[1][kFeKa] = "Si";
        s.IntfStd[1][kFeKa] = 101;
        s.VolatileCorrectionUnks[kFeKa] = 5;
        s.VolatileFitSlope[kFeKa] = -0.2f;
        s.MANStdAssign[1][kFeKa] = 101;
        s.MANStdAssign[2][kFeKa] = 102;
        s.StdAssignsFlag[kFeKa] = 1;
        s.IntfElement[1][kSiKa] = "Fe";
        s.IntfStd[1][kSiKa] = 102;
        return s;
    }

private:
    test::Restore<ElementEditorState> editor_{ElementEditor};
    test::Restore<ElementPropertiesForm> form_{ElementForm};
};

TEST_F(ElementChangeTest, AChangedElementDropsTheOldAssignmentsAndTakesItsOwnDefault) {
    const std::string none =
        "No standard of this run holds Ni: channel 1 (Ni ka) has no standard assigned. Add a standard holding it with "
        "the Add Standards to Run menu under the Standard main menu, or assign one with the Standard Assignments "
        "button in the ANALYZE! window.";
    const std::string loaded =
        "Default standard assignments were loaded for the sample(s) based on the highest concentration of the "
        "element in the standards. It may be necessary to modify these default standard assignments for best "
        "results.";
    const struct Case {
        const char* element;
        const char* xray;
        std::int16_t type;
        bool kept;             // the old assignments stay
        std::int16_t standard;  // the channel's standard after the save
        const char* title;     // the one box shown; nullptr: none
        const std::string* text;
    } cases[] = {
        {"Ni", "ka", 2, false, 0, "GetElmSetElmSave", &none},
        {"Ni", "ka", 1, false, 0, "GetElmSetElmSave", &none},
        {"Si", "ka", 2, false, 101, "GetElmLoadDefaultStds", &loaded},
        {"Ni", "ka", 3, false, 0, nullptr, nullptr},  // a wavescan is measured by no standard
        {"fe", "ka", 2, true, 102, nullptr, nullptr},  // the same element, written otherwise
        {"Fe", "kb", 2, true, 102, nullptr, nullptr},  // another line of the same element
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.xray + " type " + std::to_string(c.type));
        SampleRecord s = Assigned();
        s.Types = c.type;
        GetElmSetElmLoad(kFeKa, s);
        GetElmSetElmLoadForm();
        ElementForm.Element = c.element;
        ElementForm.XRay = c.xray;
        op().boxes.clear();
        GetElmSetElmSaveElement();
        const SampleRecord& w = ElementEditor.ElementWorkSample;
        ASSERT_EQ(w.AnalyzedChannelCount, 2);
        const int at = kFeKa, si = kSiKa;  // the save keeps the analysed channels in their order
        EXPECT_EQ(w.Symbol[at], c.element);
        EXPECT_EQ(w.Xray[at], c.xray);
        EXPECT_EQ(w.StdAssign[at], c.standard);
        EXPECT_EQ(w.StdAssignsFlag[at], c.kept ? 1 : 0);
        EXPECT_EQ(w.IntfElement[1][at], c.kept ? "Si" : "");
        EXPECT_EQ(w.IntfStd[1][at], c.kept ? 101 : 0);
        EXPECT_EQ(w.VolatileCorrectionUnks[at], c.kept ? 5 : 0);
        EXPECT_EQ(w.MANStdAssign[1][at], c.kept ? 101 : 0);
        EXPECT_EQ(w.MANStdAssign[2][at], c.kept ? 102 : 0);
        // Si keeps its own standard; Fe interferes with it only while Fe is analysed.
        EXPECT_EQ(w.StdAssign[si], 101);
        EXPECT_EQ(w.IntfElement[1][si], c.kept ? "Fe" : "");
        if (c.title) {
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, c.title);
            EXPECT_EQ(op().boxes[0].text, *c.text);
        } else {
            EXPECT_TRUE(op().boxes.empty());
        }
    }
}

// What the rest of the sample says about the old element: another channel's
// interference by it and the formula basis go once no analysed channel holds
// it, and stay (then meaning the channel that still holds it) when one does;
// a specified channel given another element loses the old one's
// concentration.
TEST_F(ElementChangeTest, WhatTheSampleSaysOfTheOldElementFollowsTheChange) {
    constexpr int kTi = 3;  // a specified channel
    const struct Case {
        const char* what;
        int chan;
        const char* element;
        const char* xray;
        bool feLeft;  // another analysed channel still holds Fe
        std::function<void(const SampleRecord&)> check;
    } cases[] = {
        {"Fe interfering with Si, Fe gone", kFeKa, "Ni", "ka", false,
         [](const SampleRecord& w) {
             EXPECT_EQ(w.IntfElement[1][kSiKa], "");
             EXPECT_EQ(w.IntfStd[1][kSiKa], 0);
             EXPECT_EQ(w.FormulaElements, "");
             EXPECT_FALSE(w.FormulaElementFlags);
         }},
        {"Fe interfering with Si, Fe still on its la line", kFeKa, "Ni", "ka", true,
         [](const SampleRecord& w) {
             EXPECT_EQ(w.IntfElement[1][kSiKa], "Fe");
             EXPECT_EQ(w.IntfStd[1][kSiKa], 102);
             EXPECT_EQ(w.FormulaElements, "Fe");
             EXPECT_TRUE(w.FormulaElementFlags);
         }},
        {"a specified element changed", kTi, "Zr", "", false,
         [](const SampleRecord& w) {
             EXPECT_EQ(w.Symbol[kTi], "Zr");
             EXPECT_EQ(w.ElmPercent[kTi], 0.0f);
         }},
        {"a specified element written otherwise", kTi, "ti", "", false,
         [](const SampleRecord& w) { EXPECT_EQ(w.ElmPercent[kTi], 2.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecord s = Assigned();
        if (c.feLeft) AddChannel(s, "Fe", 1, 2, "LIF", "la");
        s.FormulaElementFlags = true;
        s.FormulaElements = "Fe";
        const int ti = ++s.ChannelCount;
        s.Symbol[ti] = "Ti";
        s.NumCat[ti] = 1;
        s.NumOxd[ti] = 2;
        s.ElmPercent[ti] = 2.5f;
        GetElmSetElmLoad(c.chan == kTi ? ti : c.chan, s);
        GetElmSetElmLoadForm();
        ElementForm.Element = c.element;
        ElementForm.XRay = c.xray;
        GetElmSetElmSaveElement();
        const SampleRecord& w = ElementEditor.ElementWorkSample;
        ASSERT_EQ(w.AnalyzedChannelCount, c.feLeft ? 3 : 2);
        ASSERT_EQ(w.ChannelCount, w.AnalyzedChannelCount + 1);
        c.check(w);
    }
}

}  // namespace
}  // namespace tarvelin
