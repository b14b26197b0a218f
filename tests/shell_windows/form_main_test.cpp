/*
 * Shows a fresh main window and checks its object name, its visibility and its caption before any
 * run.
 */
#include <gtest/gtest.h>

#include "shell/windows/FormMAIN.h"

namespace tarvelin {
namespace {

TEST(FormMAIN, OpensWithTheCaptionOfNoRun) {
    FormMAIN form;
    form.show();
    EXPECT_EQ(form.objectName(), "FormMAIN");
    EXPECT_EQ(form.windowTitle(), "Tarvelin (Tarvelin)");
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace tarvelin
