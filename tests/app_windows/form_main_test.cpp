#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <map>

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

// Alt and a letter reaches one item of an open menu: no two items of a menu,
// nor two menus of the bar, share their underlined letter.
TEST(FormMAIN, EachMenuHasOneItemPerMnemonic) {
    FormMAIN form;
    auto mnemonic = [](const QString& text) {
        const qsizetype at = text.indexOf('&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    std::map<QChar, QString> menus;
    for (QAction* bar : form.menuBar()->actions()) {
        const QChar m = mnemonic(bar->text());
        if (!m.isNull()) {
            EXPECT_TRUE(menus.emplace(m, bar->text()).second) << bar->text().toStdString();
        }
        ASSERT_NE(bar->menu(), nullptr);
        std::map<QChar, QString> items;
        for (QAction* item : bar->menu()->actions()) {
            const QChar c = mnemonic(item->text());
            if (c.isNull()) continue;
            const auto [it, added] = items.emplace(c, item->text());
            EXPECT_TRUE(added) << bar->text().toStdString() << ": " << item->text().toStdString() << " and "
                               << it->second.toStdString();
        }
    }
}

}  // namespace
}  // namespace tarvelin
