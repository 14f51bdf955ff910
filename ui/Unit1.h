#pragma once
// ui/: the window over conversion/, input/ and io/: it turns control values
// into the core's settings, hands its files to an Append session and turns
// the results into control values.

#include <QWidget>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/output_categories.h"
#include "conversion/poi_format.h"
#include "conversion/seen_waypoints.h"
#include "conversion/status_figures.h"
#include "input/pane_text.h"
#include "io/export_file.h"
#include "ui/failed_records_dialog.h"
#include "ui/file_dialogs.h"
#include "ui/file_drop.h"
#include "ui/leave_check_gate.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace velkor {

class NumberEdit;
class PaneSplitter;
struct SettingRow;
class PaneWidget;

// The main window: two panes, the filter controls, the status figures and
// the Read, Append and Write commands. Every handler runs guarded: a failure
// that escapes it is shown in the error box. Its controls carry the names of
// the window's design as object names (Memo1, Edit1, CheckBox7 ...).
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The design's client area, under a classic frame of 728 x 562 pixels;
    // the window is wider by the column of the distance controls, which the
    // design's controls keep their places beside.
    static constexpr int kDesignWidth = 720;
    static constexpr int kDistanceColumn = 168;
    static constexpr int kClientWidth = kDesignWidth + kDistanceColumn;
    static constexpr int kClientHeight = 535;

    explicit TForm1(QWidget* parent = nullptr);
    // Where the window opens on a screen with this room: the design's place
    // (215, 30 from the room's corner), moved left and up as far as the
    // whole frame needs to fit.
    static QPoint OpeningPlace(const QRect& room);
    ~TForm1() override;

    // The filter controls as they stand, as a run's settings.
    FilterSettings CurrentFilterSettings() const;

    // What the file dialogs remember: the export's name (whose first letters
    // choose the dialect) and the POI file's name.
    FileDialogState& OpenDialogState() { return OpenDialog1; }
    FileDialogState& SaveDialogState() { return SaveDialog1; }

    // Commands, as their buttons run them.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // Empties the output pane, its figures, its list of failed records and
    // the caches it knows (as "Empty the output" in its menu does).
    void EmptyOutput();

    // What Read and Write do once their dialog has given a path.
    // The path is the name's bytes, as the system holds it.
    void LoadInput(const NativePath& path);
    void SaveOutput(const NativePath& path, PoiFormat format = PoiFormat::Asc);
    // One file per cache type into the folder, made where it is missing.
    void SaveOutputSet(const NativePath& folder, PoiFormat format);
    // Several files chosen at once: the pane names them, and Append converts
    // them from their files (see AppendSeveralFiles).
    void LoadInputs(const std::vector<NativePath>& paths);

    // Read without the dialog, for a file named from outside (the command
    // line, a drop): the dialog remembers it as Read's own choice, then it is
    // loaded; a failure is shown in the error box.
    void OpenFromOutside(const NativePath& path);

    // Along the routes and tracks of this GPX file from now on (the Route
    // button's choice); a file that gives none is refused and the route
    // chosen before is kept.
    void LoadRoute(const NativePath& path);
    void ClearRoute();

    // The failed records of the last Append, as the Errors figure opens them.
    void ShowFailedRecords();
    const FailureList& FailedRecords() const { return failures_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void SetTabOrder();
    void PlaceBottomAnchored(int shift);
    void FormShow();
    void BuildChoosingControls();
    void BuildDistanceControls();
    void BuildFactsControls();
    void ShowRoute();
    // note: what the run met that the user should know (code page bytes), or empty.
    void ShowStatus(const StatusFigures& figures, const LeftOutCounts& leftOut, const std::string& note);
    // Whether the input pane still holds the archive Read showed, as it showed it.
    bool ShowsArchiveAsRead(std::string_view text) const;
    // Selects the input pane's line of a failed record.
    void SelectFailedLine(const FailedRecord& record);

    // Keystroke filters and leave checks of the number boxes.
    void Edit1KeyPress(NumberEdit& box, char& key);
    void Edit5KeyPress(NumberEdit& box, char& key);
    void Edit1Exit(NumberEdit& box);
    void Edit5Exit(NumberEdit& box);
    // The boxes beyond the design: each made for its setting's row, whose
    // check is its leave check.
    NumberEdit* SettingBox(std::string_view name, QWidget* parent);
    void SettingBoxExit(NumberEdit& box, const SettingRow& row);
    // The leave check of box, shown in the error box when it fails.
    bool LeaveCheckPasses(QWidget& box);

    // Runs a handler; a failure it raises is shown in the error box.
    void ShowingFailure(const std::function<void()>& handler);

    // The controls, under the names of the window's design.
    QPushButton *Button1, *Button2, *Button3;
    QFrame* Panel1;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7;
    PaneSplitter* Splitter1;
    PaneWidget *Memo1, *Memo2;
    NumberEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8,
        *CheckBox9, *CheckBox10;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;
    // Beyond the design, where they move none of its controls, named for
    // what they are: the caches chosen beyond the six types, and what the
    // last Append left out or met (AppendNote).
    QGroupBox* CachesGroup;
    QCheckBox *OtherTypesBox, *SkipArchivedBox, *SkipDisabledBox, *SkipFoundBox, *EachCacheOnceBox;
    QLabel* AppendNote;
    // Near a place (both boxes empty for no place) and along a route (the
    // route's name beside the buttons that choose and drop it), within a
    // distance; the nearest N (empty for all) and the output's order.
    QGroupBox* DistanceGroup;
    NumberEdit *NearLatitudeEdit, *NearLongitudeEdit, *WithinEdit, *NearestEdit;
    QLabel *NearLabel, *AlongLabel, *WithinLabel, *RouteLabel, *NearestLabel;
    QComboBox* OrderBox;
    QPushButton *RouteButton, *NoRouteButton;
    // What a GPX file knows: a button in the Filter group that opens its settings.
    QPushButton* GpxFactsButton;
    class GpxFactsDialog* GpxFacts;
    FileDialogState RouteDialog;
    std::shared_ptr<const RouteCorridor> route_;
    QString routeName_;
    FileDialogState OpenDialog1;
    FileDialogState SaveDialog1;

    std::vector<std::pair<NumberEdit*, const SettingRow*>> settingBoxes_;
    LeaveCheckGate leaveChecks_;
    FileDrop* fileDrop_ = nullptr;
    bool formShowRan_ = false;
    // Read loaded an archive: the input pane shows its GPX files, each under
    // its name, and Append converts them file by file.
    bool paneShowsArchive_ = false;
    // Where Read put its files, and the pane's text as Read left it (a hash):
    // a GPX file may hold a name line of its own.
    std::vector<ArchiveFileInPane> archiveFiles_;
    std::size_t archiveHash_ = 0;
    // Read chose several files, which the input pane names (read-only):
    // Append converts these.
    std::vector<NativePath> severalFiles_;
    void AppendSeveral();
    void ShowSeveral(bool several);
    // The waypoint IDs converted into the output pane since it was last
    // empty, whether or not Each cache once was on.
    SeenWaypoints seenInOutput_;
    // The categories of the lines Append put into the output pane, for the
    // formats that give each POI its category.
    OutputCategories categoriesInOutput_;
    // The last Append's failed records, listed from the Errors figure.
    FailureList failures_;
    FailedRecordsDialog* failedDialog_ = nullptr;
};

}  // namespace velkor
