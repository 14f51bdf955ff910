#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "conversion/conversion_run.h"

class QCheckBox;
class QLineEdit;

namespace velkor {

// The settings that use what a GPX file knows beyond the window's design:
// comment parts and their budget, unsolved mysteries, choices by difficulty,
// terrain, day and favourite points, and a cache's own waypoints. What it
// holds goes into the run's settings; OK takes the boxes only when each
// reads (a box that does not is shown in the error box and keeps the
// focus), Cancel puts back what was there.
class GpxFactsDialog : public QDialog {
    Q_OBJECT
public:
    explicit GpxFactsDialog(QWidget* parent);

    // The settings as they stand into settings (the rest unchanged).
    void ApplyTo(FilterSettings& settings) const;
    // Whether any of them is away from its initial value.
    bool AnyOn() const;

    void accept() override;
    void reject() override;

private:
    void showEvent(QShowEvent* event) override;
    struct Box {
        const char* name;  // the setting's name (its row's, see SettingRows)
        QLineEdit* edit;
    };
    std::array<Box, 5> boxes_{};
    std::array<QCheckBox*, 10> switches_{};  // dt, hint, marks, unsolved, instead, then the kinds
    // What was there when the dialog opened, for Cancel.
    std::array<QString, 5> textsAtOpening_;
    std::array<bool, 10> switchesAtOpening_{};
};

}  // namespace velkor
