#include <gtest/gtest.h>

#include "app/windows/FormMAIN.h"
#include "base/window_registry.h"

namespace tarvelin {
namespace {

TEST(FormMAIN, OpensWithTheCaptionOfNoRun) {
    FormMAIN form;
    form.show();
    EXPECT_EQ(form.objectName(), "FormMAIN");
    EXPECT_EQ(form.windowTitle(), "Tarvelin (Tarvelin)");
    EXPECT_TRUE(form.isVisible());
}

// The menu commands whose windows exist open them rather than saying they are
// not available; the registrations go with the main window.
TEST(FormMAIN, RegistersTheWindowsItsMenusOpen) {
    const char* const names[] = {"FormACQUIRE", "FormANALYZE", "FormANALYSIS", "FormGETZAFALL", "FormMAN", "FormXRAY"};
    {
        FormMAIN form;
        for (const char* name : names) EXPECT_TRUE(WindowRegistered(name)) << name;
    }
    for (const char* name : names) EXPECT_FALSE(WindowRegistered(name)) << name;
}

}  // namespace
}  // namespace tarvelin
