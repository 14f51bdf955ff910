/*
 * Lets the user set what is taken from a GPX file's extra facts, and writes those choices into a
 * FilterSettings on request. The controls themselves hold the state: switches_ and boxes_ are
 * filled by the constructor and read by ApplyTo, also while the dialog is hidden. Showing the
 * dialog records the controls' values, Cancel puts them back, and OK closes only when each text
 * box passes its setting's check.
 */
#include "ui/gpx_facts_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "conversion/child_places.h"
#include "conversion/setting_rows.h"
#include "ui/error_box.h"
#include "ui/widget_text.h"

namespace velkor {

namespace {

// The switches in the order of switches_.
enum Switch : std::size_t { kRatings, kHint, kMarks, kUnsolved, kInstead, kFirstKind };

}  // namespace

GpxFactsDialog::GpxFactsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("GpxFactsDialog");
    setWindowTitle("What a GPX file knows");
    auto* layout = new QVBoxLayout(this);

    auto* comment = new QGroupBox("Comment", this);
    auto* commentLayout = new QVBoxLayout(comment);
    // Files the new check box under its Switch index, the slot ApplyTo later reads, so the order
    // in which boxes are laid out does not matter.
    const auto addSwitch = [this](Switch which, const char* caption, const char* name, QWidget* group,
                                  const char* tip) {
        auto* box = new QCheckBox(caption, group);
        box->setObjectName(name);
        box->setToolTip(tip);
        switches_[which] = box;
        return box;
    };
    commentLayout->addWidget(
        addSwitch(kRatings, "D/T", "RatingsBox", comment, "Difficulty and terrain, as 2/1.5"));
    commentLayout->addWidget(
        addSwitch(kHint, "Hint", "HintBox", comment, "The hint's first characters, as many as the text's"));
    commentLayout->addWidget(
        addSwitch(kMarks, "Marks", "MarksBox", comment, "\"solved\" and \"disabled\" where they hold"));
    auto* budgetRow = new QFormLayout;
    // The name is the setting's key: accept checks the text under it and ApplyTo finds the field
    // to fill by it, so it must match a setting row. The index also decides the order in which
    // accept checks the boxes.
    const auto addBox = [this](std::size_t index, const char* name, const char* objectName,
                               const QString& hint) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        edit->setPlaceholderText(hint);
        boxes_[index] = {name, edit};
        return edit;
    };
    budgetRow->addRow("Comment at most (characters)", addBox(0, "max-comment", "MaxCommentEdit", "any"));
    commentLayout->addLayout(budgetRow);
    layout->addWidget(comment);

    auto* choose = new QGroupBox("Caches", this);
    auto* chooseLayout = new QFormLayout(choose);
    chooseLayout->addRow(addSwitch(kUnsolved, "Skip unsolved mysteries", "SkipUnsolvedBox", choose,
                                   "Leave out mysteries not moved to their solved place"));
    // The hint is built from the rating scale's own limits, so it follows them if they change.
    const QString ratings = QString("%1-%2").arg(kRatingScale.low).arg(kRatingScale.high);
    chooseLayout->addRow("Difficulty", addBox(1, "difficulty", "DifficultyEdit", ratings));
    chooseLayout->addRow("Terrain", addBox(2, "terrain", "TerrainEdit", ratings));
    chooseLayout->addRow("Placed after", addBox(3, "placed-after", "PlacedAfterEdit", "YYYY-MM-DD"));
    chooseLayout->addRow("Favourites at least", addBox(4, "min-favourites", "MinFavouritesEdit", ""));
    layout->addWidget(choose);

    auto* waypoints = new QGroupBox("A cache's own waypoints", this);
    auto* waypointsLayout = new QVBoxLayout(waypoints);
    auto* kinds = new QHBoxLayout;
    // Captions stand in the order of ChildKind's values, because the loop uses one index for both.
    // A new kind needs its caption here at the same position, or its box would get a null one.
    static constexpr const char* kCaptions[kChildKindCount] = {"Parking", "Stages", "Reference points",
                                                               "Trailheads", "Finals"};
    for (std::size_t kind = 0; kind < kChildKindCount; ++kind) {
        // "WithParkingBox" and the like, from the kind's lower-case word.
        std::string word(ChildKindWord(static_cast<ChildKind>(kind)));
        // Works for a word that starts with a lower-case ASCII letter: 'p' - 'a' + 'A' is 'P'.
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
        const std::string name = "With" + word + "Box";
        auto* box = new QCheckBox(kCaptions[kind], waypoints);
        box->setObjectName(QString::fromStdString(name));
        // The kinds' switches follow the five named ones, so kind 2 is kept at index 5 + 2 = 7.
        switches_[kFirstKind + kind] = box;
        kinds->addWidget(box);
    }
    waypointsLayout->addLayout(kinds);
    waypointsLayout->addWidget(addSwitch(kInstead, "At the parking place instead of the cache",
                                         "ParkingInsteadBox", waypoints,
                                         "A cache with a parking place is put there"));
    layout->addWidget(waypoints);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both buttons go to the overrides below: OK may be refused and leave the dialog open, while
    // Cancel first restores the values.
    connect(buttons, &QDialogButtonBox::accepted, this, &GpxFactsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GpxFactsDialog::reject);
    layout->addWidget(buttons);
}

void GpxFactsDialog::showEvent(QShowEvent* event) {
    // Taken at showing, not at construction, so that Cancel goes back to the choices last
    // confirmed and not to the empty defaults.
    for (std::size_t i = 0; i < boxes_.size(); ++i) textsAtOpening_[i] = boxes_[i].edit->text();
    for (std::size_t i = 0; i < switches_.size(); ++i) switchesAtOpening_[i] = switches_[i]->isChecked();
    QDialog::showEvent(event);
}

// Checks the boxes in index order and stops at the first refusal, leaving the dialog open with the
// text selected for retyping. An empty answer from SettingRefusal means the text is accepted.
void GpxFactsDialog::accept() {
    for (const Box& box : boxes_) {
        const std::string refused = SettingRefusal(box.name, ToCodePage(box.edit->text()));
        if (refused.empty()) continue;
        // Focus moves before the error box opens, since ShowErrorBox gives it back to the widget
        // that had it.
        box.edit->setFocus();
        box.edit->selectAll();
        ShowErrorBox(refused);
        return;
    }
    QDialog::accept();
}

void GpxFactsDialog::reject() {
    for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i].edit->setText(textsAtOpening_[i]);
    for (std::size_t i = 0; i < switches_.size(); ++i) switches_[i]->setChecked(switchesAtOpening_[i]);
    QDialog::reject();
}

// Overwrites just the fields this dialog has controls for and leaves the rest of settings as the
// caller set them. The texts are copied unchecked; accept is where they are checked.
void GpxFactsDialog::ApplyTo(FilterSettings& settings) const {
    settings.AddRatings = switches_[kRatings]->isChecked();
    settings.AddHint = switches_[kHint]->isChecked();
    settings.AddMarks = switches_[kMarks]->isChecked();
    settings.SkipUnsolved = switches_[kUnsolved]->isChecked();
    settings.ParkingInstead = switches_[kInstead]->isChecked();
    // Cleared first, as the loop only adds bits. Kind k sets bit k: kinds 0 and 2 together give 1
    // + 4 = 5.
    settings.WithChildren = 0;
    for (std::size_t kind = 0; kind < kChildKindCount; ++kind) {
        if (switches_[kFirstKind + kind]->isChecked()) settings.WithChildren |= 1u << kind;
    }
    // The row's text is a pointer to a FilterSettings member, through which the box's text reaches
    // its own field. The row is used without a null check, so each name given to addBox has to
    // exist.
    for (const Box& box : boxes_) settings.*SettingRowNamed(box.name)->text = ToCodePage(box.edit->text());
}

// Applies the controls to default settings and asks those, so that the meaning of "on" stays with
// FilterSettings and the caller's other filters have no say.
bool GpxFactsDialog::AnyOn() const {
    FilterSettings settings;
    ApplyTo(settings);
    return settings.ExtendsComment() || settings.SkipUnsolved || settings.ChoosesByFacts() ||
           settings.AttachesChildren();
}

}  // namespace velkor
