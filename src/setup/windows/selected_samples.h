#pragma once
// The frame at the top of the editors that change several samples at once:
// the samples the edit goes to, listed for reading only.

#include <QBoxLayout>
#include <QGroupBox>
#include <QListWidget>

#include "base/windows/screen_fit.h"

namespace tarvelin {

// Adds the "Selected Samples" frame to `layout`; returns its list, named
// ListSelected.
inline QListWidget* AddSelectedSamplesFrame(QWidget* parent, QBoxLayout* layout) {
    auto* selected = new QGroupBox("Selected Samples", parent);
    auto* ls = new QVBoxLayout(selected);
    auto* list = new QListWidget(selected);
    list->setObjectName("ListSelected");
    list->setEnabled(false);
    MiscShowWhole(list);
    ls->addWidget(list);
    layout->addWidget(selected);
    return list;
}

}  // namespace tarvelin
