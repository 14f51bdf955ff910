#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <new>
#include <optional>

#include "conversion/category_files.h"
#include "conversion/child_places.h"
#include "conversion/conversion_error.h"
#include "conversion/decimal_separator.h"
#include "conversion/error_box_text.h"
#include "conversion/failure.h"
#include "conversion/numeric_text.h"
#include "conversion/output_text.h"
#include "conversion/place_circle.h"
#include "conversion/poi_format.h"
#include "conversion/poi_lines.h"
#include "conversion/setting_rows.h"
#include "conversion/settings_text.h"
#include "input/append_session.h"
#include "input/input_messages.h"
#include "input/pane_text.h"
#include "input/refused_file.h"
#include "input/route_reader.h"
#include "io/export_file.h"
#include "io/file_set.h"
#include "io/io_error.h"
#include "io/messages.h"
#include "io/safe_save.h"
#include "ui/caption_group_box.h"
#include "ui/error_box.h"
#include "ui/gpx_facts_dialog.h"
#include "ui/number_edit.h"
#include "ui/pane_splitter.h"
#include "ui/pane_widget.h"
#include "ui/several_files.h"
#include "ui/text_pane.h"
#include "ui/widget_text.h"
#include "ui/work_progress.h"
#include "velkor_version.h"

namespace velkor {

namespace {

struct ControlPlace {
    const char* name;
    int left, top, width, height;
};

// The panel keeps its distance to all four edges of the window.
constexpr ControlPlace kPanel{"Panel1", 8, 16, 705, 313};

// Controls below the panel keep their size and their distance to the bottom
// and left edges; these are their places in a window of the design's size.
constexpr ControlPlace kBottomAnchored[] = {
    {"Button1", 16, 506, 75, 25},
    {"Button2", 112, 506, 75, 25},
    {"Button3", 208, 506, 75, 25},
    {"GroupBox1", 8, 336, 573, 163},
    {"GroupBox7", 600, 336, 113, 89},
    // Beyond the design: in the free corner under the status and beside the buttons.
    {"CachesGroup", 590, 432, 123, 99},
    {"AppendNote", 296, 504, 288, 28},
    // Beyond the design's width: near a place, along a route.
    {"DistanceGroup", 721, 336, 159, 195},
};

// The design's labels between the bound boxes are 15 pixels high; with the
// faces Debian has, "< LON <" is then wider than the 56 pixels between its
// boxes and runs into the box on its right. 14 pixels fit.
constexpr int kBoundLabelPixels = 14;

QFont WindowFont(int pixelHeight) {
    QFont font;
    // Liberation Sans has the metrics closest to the classic face's.
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

template <typename T>
T* Place(T* widget, const char* name, int left, int top, int width, int height) {
    Named(widget, name)->setGeometry(left, top, width, height);
    return widget;
}

constexpr std::chrono::milliseconds kWriteLockWait{3000};

// What the window reads: what the pane cannot hold is refused before it is
// read, and a FIFO or device, which could keep the window waiting, is not
// read at all.
ReadLimits WindowReadLimits() {
    ReadLimits limits;
    limits.maxBytes = TextPane::kCapacity;
    limits.tooLarge = messages::kMemoCapacity;
    limits.regularOnly = true;
    return limits;
}

// The run's default settings are the controls' initial values.
const FilterSettings kInitial;

QString InitialText(const std::string& text) { return QString::fromLatin1(text); }

QLabel* NewLabel(const char* caption, QWidget* parent, const char* name, int left, int top, int width,
                 int height) {
    auto* label = Place(new QLabel(caption, parent), name, left, top, width, height);
    label->adjustSize();  // labels size themselves to their text
    return label;
}

QCheckBox* NewCheckBox(const char* caption, QWidget* parent, const char* name, int left, int top, int width,
                       bool checked) {
    auto* box = Place(new QCheckBox(caption, parent), name, left, top, width, 17);
    box->setChecked(checked);
    return box;
}

QGroupBox* PaneGroup(const char* caption, const char* name, PaneWidget*& pane, const char* paneName) {
    auto* group = new CaptionGroupBox(caption);
    group->setObjectName(name);
    // The splitter alone limits the heights: a pane's own minimum size hint
    // must not stop a drag (an ignored vertical policy makes the splitter
    // look at the minimum height set here only).
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    group->setMinimumSize(0, 0);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 4);
    pane = new PaneWidget(group);
    pane->setObjectName(paneName);
    pane->setMinimumSize(0, 0);
    // The pane's text style neither inherits the window's font nor takes a
    // pixel size: 8 points are the same 11 pixels at 96 dots per inch.
    QFont font = WindowFont(11);
    font.setPointSize(8);
    pane->setFont(font);
    layout->addWidget(pane);
    return group;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), leaveChecks_(*this, [this](QWidget& box) { return LeaveCheckPasses(box); }) {
    setObjectName("Form1");
    setWindowTitle("Velkor V" VELKOR_VERSION " by Tobrin");
    QIcon icon;
    for (int size : {16, 32, 48, 256}) icon.addFile(QString(":/icons/velkor-%1.png").arg(size));
    setWindowIcon(icon);
    setFont(WindowFont(11));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    BuildControls();
    SetTabOrder();
    setMinimumSize(kClientWidth, kClientHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    setGeometry(QRect(OpeningPlace(screen ? screen->availableGeometry() : QRect()),
                      QSize(kClientWidth, kClientHeight)));
    Button1->setFocus();
    for (NumberEdit* box :
         {Edit1, Edit2, Edit3, Edit4, Edit5, NearLatitudeEdit, NearLongitudeEdit, WithinEdit, NearestEdit})
        leaveChecks_.CheckOnLeaving(*box);
    fileDrop_ = new FileDrop(*this, [this](const NativePath& path) { OpenFromOutside(path); });
}

TForm1::~TForm1() = default;

QPoint TForm1::OpeningPlace(const QRect& room) {
    // The classic frame: 4 pixels at the sides and below, 23 above.
    constexpr int kSide = (728 - kDesignWidth) / 2, kTop = 562 - kClientHeight - kSide;
    if (room.isEmpty()) return {215, 30};
    const QPoint design = room.topLeft() + QPoint(215, 30);
    return {std::max(room.left() + kSide, std::min(design.x(), room.right() + 1 - kSide - kClientWidth)),
            std::max(room.top() + kTop, std::min(design.y(), room.bottom() + 1 - kSide - kClientHeight))};
}

void TForm1::BuildControls() {
    Button1 = Named(new QPushButton("Read", this), "Button1");
    Button2 = Named(new QPushButton("Append", this), "Button2");
    Button3 = Named(new QPushButton("Write", this), "Button3");
    for (QPushButton* button : {Button1, Button2, Button3}) button->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { ShowingFailure([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ShowingFailure([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { ShowingFailure([this] { Button3Click(); }); });

    Panel1 = Place(new QFrame(this), "Panel1", kPanel.left, kPanel.top, kPanel.width, kPanel.height);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    Splitter1 = new PaneSplitter(Panel1);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(10);
    panelLayout->addWidget(Splitter1);
    GroupBox3 = PaneGroup("Input", "GroupBox3", Memo1, "Memo1");
    GroupBox2 = PaneGroup("Output", "GroupBox2", Memo2, "Memo2");
    Splitter1->addWidget(GroupBox3);
    Splitter1->addWidget(GroupBox2);
    GroupBox2->setMinimumHeight(PaneSplitter::kMinimumPaneHeight);
    Splitter1->setStretchFactor(0, 0);  // only the output pane grows taller
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({152, kPanel.height - 2 - 10 - 152});

    GroupBox1 = Named(new CaptionGroupBox("Filter", this), "GroupBox1");
    GroupBox6 = Place(new CaptionGroupBox("Location", GroupBox1), "GroupBox6", 16, 24, 161, 97);
    Edit1 = Place(new NumberEdit(InitialText(kInitial.LonMinText), GroupBox6), "Edit1", 8, 24, 41, 21);
    Label1 = NewLabel("< LON <", GroupBox6, "Label1", 56, 24, 47, 16);
    Edit2 = Place(new NumberEdit(InitialText(kInitial.LonMaxText), GroupBox6), "Edit2", 112, 24, 41, 21);
    Edit3 = Place(new NumberEdit(InitialText(kInitial.LatMinText), GroupBox6), "Edit3", 8, 56, 41, 21);
    Label2 = NewLabel("< LAT <", GroupBox6, "Label2", 56, 56, 45, 16);
    Edit4 = Place(new NumberEdit(InitialText(kInitial.LatMaxText), GroupBox6), "Edit4", 112, 56, 41, 21);
    for (QLabel* label : {Label1, Label2}) {
        label->setFont(WindowFont(kBoundLabelPixels));
        label->adjustSize();
    }

    GroupBox4 = Place(new CaptionGroupBox("Cache types", GroupBox1), "GroupBox4", 200, 24, 145, 121);
    CheckBox1 =
        NewCheckBox("Traditional/Normal", GroupBox4, "CheckBox1", 16, 16, 121, kInitial.KeepTraditional);
    CheckBox2 = NewCheckBox("Multi", GroupBox4, "CheckBox2", 16, 32, 97, kInitial.KeepMulti);
    CheckBox3 = NewCheckBox("Webcam", GroupBox4, "CheckBox3", 16, 48, 97, kInitial.KeepWebcam);
    CheckBox4 = NewCheckBox("Event", GroupBox4, "CheckBox4", 16, 64, 97, kInitial.KeepEvent);
    CheckBox5 = NewCheckBox("Virtual", GroupBox4, "CheckBox5", 16, 80, 97, kInitial.KeepVirtual);
    CheckBox6 = NewCheckBox("Unknown", GroupBox4, "CheckBox6", 16, 96, 97, kInitial.KeepUnknown);

    GroupBox5 = Place(new CaptionGroupBox("Comment", GroupBox1), "GroupBox5", 368, 24, 185, 121);
    CheckBox7 = NewCheckBox("Waypoint ID", GroupBox5, "CheckBox7", 16, 16, 97, kInitial.AddWaypointId);
    CheckBox8 = NewCheckBox("Cachetype", GroupBox5, "CheckBox8", 16, 32, 97, kInitial.AddCacheType);
    CheckBox9 = NewCheckBox("Cachesize", GroupBox5, "CheckBox9", 16, 48, 97, kInitial.AddCacheSize);
    CheckBox10 = NewCheckBox("Text", GroupBox5, "CheckBox10", 16, 72, 57, kInitial.AddText);
    Label3 = NewLabel("max.", GroupBox5, "Label3", 80, 75, 22, 13);
    Edit5 = Place(new NumberEdit(InitialText(kInitial.MaxCharsText), GroupBox5), "Edit5", 104, 72, 33, 21);
    Label4 = NewLabel("Char.", GroupBox5, "Label4", 140, 75, 25, 13);

    GroupBox7 = Named(new CaptionGroupBox("Status", this), "GroupBox7");
    Label5 = NewLabel("Records:", GroupBox7, "Label5", 8, 24, 43, 13);
    Label6 = NewLabel("Size:", GroupBox7, "Label6", 26, 40, 23, 13);
    Label7 = NewLabel("Errors:", GroupBox7, "Label7", 20, 56, 30, 13);
    Label8 = NewLabel("0", GroupBox7, "Label8", 56, 24, 6, 13);
    Label9 = NewLabel("0", GroupBox7, "Label9", 56, 40, 6, 13);
    Label10 = NewLabel("0", GroupBox7, "Label10", 56, 56, 6, 13);

    for (NumberEdit* box : {Edit1, Edit2, Edit3, Edit4}) {
        box->SetKeyPressHandler([this](NumberEdit& edit, char& key) { Edit1KeyPress(edit, key); });
    }
    Edit5->SetKeyPressHandler([this](NumberEdit& edit, char& key) { Edit5KeyPress(edit, key); });

    BuildChoosingControls();
    BuildDistanceControls();
    BuildFactsControls();

    OpenDialog1.filters = {"GeoCache Database (GC*.db)", "NaviCache Databease (NC*.db)",
                           "All Cache Databases (*.db)", "GPX Files (*.gpx *.zip)", "All files (*)"};
    OpenDialog1.defaultSuffix = "db";
    OpenDialog1.several = true;
    OpenDialog1.filterIndex = 3;
    // The design's file first; the formats devices load after it.
    SaveDialog1.filters.clear();
    for (const PoiFormat format : kPoiFormats)
        SaveDialog1.filters << QString::fromLatin1(PoiFormatFilter(format));
    // Then the same formats as sets, written into the folder chosen.
    SaveDialog1.firstFolderFilter = static_cast<int>(SaveDialog1.filters.size()) + 1;
    for (const PoiFormat format : kPoiFormats)
        SaveDialog1.filters << QString::fromLatin1(PoiSetFilter(format));
    SaveDialog1.save = true;
    SaveDialog1.fileName = QString::fromUtf8("D\u00B0Freizeit\u00B0Geocaching.asc");
    PlaceBottomAnchored(0);
}

void TForm1::BuildChoosingControls() {
    CachesGroup = Named(new CaptionGroupBox("Caches", this), "CachesGroup");
    OtherTypesBox = NewCheckBox("Other types", CachesGroup, "OtherTypesBox", 8, 16, 112, kInitial.KeepOther);
    SkipArchivedBox =
        NewCheckBox("Skip archived", CachesGroup, "SkipArchivedBox", 8, 32, 112, kInitial.SkipArchived);
    SkipDisabledBox =
        NewCheckBox("Skip disabled", CachesGroup, "SkipDisabledBox", 8, 48, 112, kInitial.SkipDisabled);
    SkipFoundBox = NewCheckBox("Skip found", CachesGroup, "SkipFoundBox", 8, 64, 112, kInitial.SkipFound);
    EachCacheOnceBox =
        NewCheckBox("Each cache once", CachesGroup, "EachCacheOnceBox", 8, 80, 112, kInitial.EachCacheOnce);
    OtherTypesBox->setToolTip(
        "Keep caches of every type that is none of the six (Earthcache, Wherigo, Lab ...)");
    SkipArchivedBox->setToolTip("Leave out caches a GPX file marks archived");
    SkipDisabledBox->setToolTip("Leave out caches a GPX file marks not available");
    SkipFoundBox->setToolTip("Leave out caches whose GPX symbol is \"Geocache Found\"");
    EachCacheOnceBox->setToolTip("Leave out a cache whose waypoint ID is in the output already");
    AppendNote = Named(new QLabel(this), "AppendNote");
    AppendNote->setWordWrap(true);
    AppendNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The Errors figure lists the failed records.
    for (QLabel* errors : {Label7, Label10}) errors->installEventFilter(this);
    // The output pane's menu (the mouse's right button, or the menu key) empties it too.
    Memo2->installEventFilter(this);
    // A hand-emptied output pane holds no cache any more.
    connect(Memo2, &QsciScintilla::textChanged, this, [this] {
        if (Memo2->length() == 0) {
            seenInOutput_.Clear();
            categoriesInOutput_.Clear();
        }
    });
}

void TForm1::BuildFactsControls() {
    // Below the Location box, where the Filter group has room.
    GpxFactsButton = Place(new QPushButton("GPX facts...", GroupBox1), "GpxFactsButton", 16, 130, 161, 23);
    GpxFactsButton->setAutoDefault(false);
    GpxFactsButton->setToolTip("Difficulty, terrain, hint, solved mysteries and parking places of GPX files");
    GpxFacts = new GpxFactsDialog(this);
    connect(GpxFactsButton, &QPushButton::clicked, this, [this] {
        GpxFacts->exec();
        GpxFactsButton->setText(GpxFacts->AnyOn() ? "GPX facts... (on)" : "GPX facts...");
    });
}

void TForm1::BuildDistanceControls() {
    DistanceGroup = Named(new CaptionGroupBox("Distance", this), "DistanceGroup");
    NearLabel = NewLabel("Near", DistanceGroup, "NearLabel", 8, 27, 30, 13);
    NearLatitudeEdit = Place(SettingBox("near-lat", DistanceGroup), "NearLatitudeEdit", 40, 24, 54, 21);
    NearLongitudeEdit = Place(SettingBox("near-lon", DistanceGroup), "NearLongitudeEdit", 98, 24, 54, 21);
    NearLatitudeEdit->setPlaceholderText("lat");
    NearLongitudeEdit->setPlaceholderText("lon");
    NearLatitudeEdit->setToolTip("The place's latitude in degrees (empty: no place)");
    NearLongitudeEdit->setToolTip("The place's longitude in degrees (empty: no place)");
    AlongLabel = NewLabel("Along", DistanceGroup, "AlongLabel", 8, 58, 30, 13);
    RouteLabel = Place(new QLabel("no route", DistanceGroup), "RouteLabel", 8, 76, 144, 15);
    RouteButton = Place(new QPushButton("Route...", DistanceGroup), "RouteButton", 40, 96, 54, 23);
    NoRouteButton = Place(new QPushButton("None", DistanceGroup), "NoRouteButton", 98, 96, 54, 23);
    RouteButton->setToolTip("Keep the caches along the routes and tracks of a GPX file");
    NoRouteButton->setToolTip("Keep caches along no route");
    WithinLabel = NewLabel("Within", DistanceGroup, "WithinLabel", 8, 137, 30, 13);
    WithinEdit = Place(SettingBox("within", DistanceGroup), "WithinEdit", 46, 134, 48, 21);
    WithinEdit->setToolTip(QString("Kilometres from the place and the route, %1 to %2")
                               .arg(kDistanceRange.low)
                               .arg(kDistanceRange.high));
    NewLabel("km", DistanceGroup, "KmLabel", 98, 137, 20, 13);
    // The nearest N and the output's order, in the row below.
    NearestLabel = NewLabel("Nearest", DistanceGroup, "NearestLabel", 8, 165, 40, 13);
    NearestEdit = Place(SettingBox("nearest", DistanceGroup), "NearestEdit", 48, 162, 34, 21);
    NearestEdit->setPlaceholderText("all");
    NearestEdit->setToolTip(
        "Keep only this many caches, those nearest to the place (or to the route); empty: all");
    OrderBox = Place(new QComboBox(DistanceGroup), "OrderBox", 85, 162, 71, 21);
    for (const OutputOrder order : {OutputOrder::Input, OutputOrder::Distance, OutputOrder::Route})
        OrderBox->addItem(OrderName(order), static_cast<int>(order));
    OrderBox->setCurrentIndex(OrderBox->findData(static_cast<int>(kInitial.Order)));
    OrderBox->setToolTip(
        "The output's order: as read (input), nearest first (distance), or along the route (route)");
    for (QPushButton* button : {RouteButton, NoRouteButton}) button->setAutoDefault(false);
    // These boxes filter no keystroke: they take what is typed and pasted as
    // velkor-convert takes its options, and their leave checks refuse it in
    // the same words.
    connect(RouteButton, &QPushButton::clicked, this, [this] {
        ShowingFailure([this] {
            if (RunFileDialog(this, RouteDialog))
                LoadRoute(QFile::encodeName(RouteDialog.fileName).toStdString());
        });
    });
    connect(NoRouteButton, &QPushButton::clicked, this, [this] { ShowingFailure([this] { ClearRoute(); }); });
    RouteDialog.filters = {"GPX Files (*.gpx)", "All files (*)"};
    RouteDialog.defaultSuffix = "gpx";
    ShowRoute();
}

void TForm1::LoadRoute(const NativePath& path) {
    const BusyCursor busy;
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
    // Read in pieces and indexed in steps, between which the window shows
    // how far it is; stopped or refused, the route stays as it was.
    WorkProgress progress(this, "Reading route " + name);
    RouteReader reader(path);
    std::uint64_t done = 0;
    ReadFileInPieces(path, WindowReadLimits(), [&](std::string_view piece, std::uint64_t size) {
        reader.Feed(piece);
        done += piece.size();
        progress.Report(done, size);
    });
    RouteIndexing indexing(reader.Finish());
    progress.Relabel("Indexing route " + name);
    constexpr std::size_t kStepPoints = 1 << 14;
    while (!indexing.Step(kStepPoints)) progress.Report(indexing.Done(), indexing.Total());
    route_ = indexing.Finish();
    routeName_ = name;
    ShowRoute();
}

void TForm1::ClearRoute() {
    route_.reset();
    routeName_.clear();
    ShowRoute();
}

void TForm1::ShowRoute() {
    const QString caption = route_ ? routeName_ : QString("no route");
    RouteLabel->setText(RouteLabel->fontMetrics().elidedText(caption, Qt::ElideMiddle, RouteLabel->width()));
    RouteLabel->setToolTip(route_ ? routeName_ : QString());
    NoRouteButton->setEnabled(route_ != nullptr);
}

void TForm1::SetTabOrder() {
    const QWidget* order[] = {Button1,
                              Button2,
                              Button3,
                              Memo2,
                              Memo1,
                              CheckBox1,
                              CheckBox2,
                              CheckBox3,
                              CheckBox4,
                              CheckBox5,
                              CheckBox6,
                              CheckBox7,
                              CheckBox8,
                              CheckBox9,
                              CheckBox10,
                              Edit5,
                              Edit1,
                              Edit2,
                              Edit3,
                              Edit4,
                              OtherTypesBox,
                              SkipArchivedBox,
                              SkipDisabledBox,
                              SkipFoundBox,
                              EachCacheOnceBox,
                              NearLatitudeEdit,
                              NearLongitudeEdit,
                              RouteButton,
                              NoRouteButton,
                              WithinEdit,
                              NearestEdit,
                              OrderBox,
                              GpxFactsButton};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void TForm1::PlaceBottomAnchored(int shift) {
    for (const ControlPlace& place : kBottomAnchored) {
        auto* control = findChild<QWidget*>(place.name, Qt::FindDirectChildrenOnly);
        control->setGeometry(place.left, place.top + shift, place.width, place.height);
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(kPanel.left, kPanel.top, width() - (kDesignWidth - kPanel.width),
                        height() - (kClientHeight - kPanel.height));
    PlaceBottomAnchored(height() - kClientHeight);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    leaveChecks_.WatchClicks();
    if (!formShowRan_) {
        formShowRan_ = true;
        ShowingFailure([this] { FormShow(); });
    }
}

void TForm1::FormShow() { SetDecimalSeparator('.'); }

FilterSettings TForm1::CurrentFilterSettings() const {
    FilterSettings settings;
    settings.LonMinText = ToCodePage(Edit1->text());
    settings.LonMaxText = ToCodePage(Edit2->text());
    settings.LatMinText = ToCodePage(Edit3->text());
    settings.LatMaxText = ToCodePage(Edit4->text());
    settings.MaxCharsText = ToCodePage(Edit5->text());
    settings.KeepTraditional = CheckBox1->isChecked();
    settings.KeepMulti = CheckBox2->isChecked();
    settings.KeepWebcam = CheckBox3->isChecked();
    settings.KeepEvent = CheckBox4->isChecked();
    settings.KeepVirtual = CheckBox5->isChecked();
    settings.KeepUnknown = CheckBox6->isChecked();
    settings.AddWaypointId = CheckBox7->isChecked();
    settings.AddCacheType = CheckBox8->isChecked();
    settings.AddCacheSize = CheckBox9->isChecked();
    settings.AddText = CheckBox10->isChecked();
    settings.KeepOther = OtherTypesBox->isChecked();
    settings.SkipArchived = SkipArchivedBox->isChecked();
    settings.SkipDisabled = SkipDisabledBox->isChecked();
    settings.SkipFound = SkipFoundBox->isChecked();
    settings.EachCacheOnce = EachCacheOnceBox->isChecked();
    // The boxes beyond the design, each into its row's setting.
    for (const auto& [box, row] : settingBoxes_) settings.*row->text = ToCodePage(box->text());
    settings.Along = route_;
    GpxFacts->ApplyTo(settings);
    settings.Order = static_cast<OutputOrder>(OrderBox->currentData().toInt());
    return settings;
}

void TForm1::Button1Click() {
    if (!RunFileDialog(this, OpenDialog1)) return;
    if (OpenDialog1.fileNames.size() <= 1)
        return LoadInput(QFile::encodeName(OpenDialog1.fileName).toStdString());
    std::vector<NativePath> paths;
    for (const QString& name : OpenDialog1.fileNames) paths.push_back(QFile::encodeName(name).toStdString());
    LoadInputs(paths);
}

void TForm1::LoadInputs(const std::vector<NativePath>& paths) {
    const BusyCursor busy;
    CheckSeveralFiles(paths, WindowReadLimits());
    Memo1->setUtf8(true);
    TextPane(*Memo1).ReplaceText(SeveralFilesText(paths));
    severalFiles_ = paths;
    paneShowsArchive_ = false;
    archiveFiles_.clear();
    ShowSeveral(true);
}

void TForm1::ShowSeveral(bool several) {
    if (!several) severalFiles_.clear();
    // The names are not what Append reads: they stay as Read gave them.
    Memo1->setReadOnly(several);
}

void TForm1::LoadInput(const NativePath& path) {
    const BusyCursor busy;
    const ReadLimits limits = WindowReadLimits();
    WorkProgress progress(
        this, "Reading " + QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName());
    // The content tells what the file is. An export's bytes (characters of
    // the code page) and UTF-8 GPX show as they stand and go into the new
    // text as they are read, never held whole; other GPX is shown as its
    // characters, and a zip archive as its GPX files one after another, each
    // under its name: their text is made once all was read. What an archive
    // inflates to meets the pane's capacity as it is inflated.
    TextLoader loader;
    std::string head, gathered;
    std::vector<ArchiveFileInPane> files;
    std::optional<StandingShow> standing;
    bool decided = false;
    std::uint64_t done = 0;
    ReadFileInPieces(path, limits, [&](std::string_view piece, std::uint64_t size) {
        // The text is about as long as the file: a break or two more in every
        // sixteen bytes is the most that is rare.
        if (done == 0) loader.Reserve(size + size / 16);
        done += piece.size();
        if (!decided) {
            head.append(piece);
            const bool complete = done == size;
            if (head.size() < kKindLookahead && !complete) return;
            decided = true;
            standing = ShowsAsItStands(head, complete);
            piece = head;
            if (standing) piece.remove_prefix(standing->skipped);
        }
        if (standing) {
            loader.Append(piece);
        } else {
            gathered.append(piece);
        }
        progress.Report(done, size);
    });
    // No piece came only from an empty file: an empty export.
    if (!decided) standing = ShowsAsItStands(head, true);
    InputKind kind = InputKind::Export;
    if (standing) {
        kind = standing->kind;
    } else {
        FilePaneText shown = PaneTextOf(gathered, TextPane::kCapacity, path);
        kind = shown.kind;
        files = std::move(shown.files);
        gathered = {};
        loader.Reserve(shown.Text().size() + shown.Text().size() / 16);
        loader.Append(shown.Text());
    }
    paneShowsArchive_ = kind == InputKind::Zip;
    ShowSeveral(false);
    Memo1->setUtf8(kind != InputKind::Export);
    TextPane(*Memo1).TakeText(loader);
    archiveFiles_ = std::move(files);
    archiveHash_ = paneShowsArchive_ ? std::hash<std::string_view>{}(TextPane(*Memo1).WholeText()) : 0;
}

bool TForm1::ShowsArchiveAsRead(std::string_view text) const {
    if (!paneShowsArchive_ || std::hash<std::string_view>{}(text) != archiveHash_) return false;
    // A NUL in a file cuts the pane's text short.
    return std::all_of(archiveFiles_.begin(), archiveFiles_.end(),
                       [&](const ArchiveFileInPane& file) { return file.end <= text.size(); });
}

void TForm1::OpenFromOutside(const NativePath& path) {
    // The name's own bytes are opened; the dialog remembers it as text.
    NativePath absolute = path;
    if (!path.starts_with('/')) {
        const QByteArray folder = QFile::encodeName(QDir::currentPath());
        absolute = folder.toStdString() + (folder.endsWith('/') ? "" : "/") + path;
    }
    OpenDialog1.fileName = QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(absolute)));
    ShowingFailure([this, absolute] { LoadInput(absolute); });
}

void TForm1::Button2Click() {
    if (!severalFiles_.empty()) return AppendSeveral();
    const BusyCursor busy;
    TextPane input(*Memo1);
    TextPane outputPane(*Memo2);
    // The lines go into the pane after each piece of the input, exactly as
    // one AppendLine each would, so that only a piece's lines are held.
    OutputText output;
    output.Continue(outputPane.WholeText());
    if (outputPane.WholeText().empty()) {
        seenInOutput_.Clear();
        categoriesInOutput_.Clear();
    }
    PaneAppend appended(*Memo2);
    SessionSinks sinks;
    sinks.line = [&](std::string_view line, std::string_view category) {
        output.AppendLine(line);
        categoriesInOutput_.Note(line, category);
    };
    FailureList failures;
    sinks.failure = [&](std::string_view entry, std::size_t line, std::string_view message) {
        failures.Add(entry, line, message);
    };
    const FilterSettings settings = CurrentFilterSettings();
    // Settings that would fail every record are refused before any is read.
    if (const std::string refused = IncompletePlaceRefusal(settings); !refused.empty())
        throw ConversionError(refused);
    AppendSession session(QFile::encodeName(OpenDialog1.fileName).toStdString(),
                          ToCodePage(OpenDialog1.fileName), settings, sinks, {}, &seenInOutput_);
    // A cache's own waypoints follow it: the lines are held until the file was read.
    std::optional<ChildPlaces> places;
    if (settings.AttachesChildren()) {
        places.emplace(settings.WithChildren, settings.ParkingInstead);
        session.HoldFor(*places);
    }
    const SeenWaypoints::Mark seenBefore = seenInOutput_.Checkpoint();
    const std::size_t categoriesBefore = categoriesInOutput_.Count();
    std::string note;
    try {
        // The pane's text is an export's bytes with CR LF breaks and no NUL
        // (the lines are the pane's lines), GPX as its characters in UTF-8,
        // or an archive's GPX files, each under its name.
        const std::string_view text = input.WholeText();
        if (ShowsArchiveAsRead(text)) {
            session.ReadArchivePaneText(text, archiveFiles_);
        } else if (paneShowsArchive_) {
            // Edited, the pane is parted where its name lines stand now.
            bool named = false;
            ForEachArchiveFileInPane(text, [&](std::string_view, std::string_view) { named = true; });
            // An emptied pane holds nothing to convert and nothing to tell.
            if (!named && !text.empty())
                throw ConversionError(std::string(input_messages::kEditedArchiveWithoutNames));
            if (named) note = input_messages::kEditedArchiveSplitAtNames;
            session.ReadArchivePaneText(text);
        } else {
            // In pieces, between which the window shows how far it is.
            constexpr std::size_t kPiece = 4 << 20;
            WorkProgress progress(this, "Appending");
            session.ReadAsPaneText();
            for (std::size_t at = 0; at < text.size(); at += kPiece) {
                session.Feed(text.substr(at, kPiece));
                appended.Take(output);
                appended.Foresee(std::min(at + kPiece, text.size()), text.size());
                progress.Report(std::min(at + kPiece, text.size()), text.size());
            }
            session.Finish();
        }
    } catch (const RefusedFile&) {
        // A refused file converts nothing: the output stays as it was.
        appended.GiveUp();
        categoriesInOutput_.RollBack(categoriesBefore);
        throw;
    } catch (const WorkCancelled&) {
        // Stopped, the Append leaves the output and what it holds as they were.
        appended.GiveUp();
        seenInOutput_.RollBack(seenBefore);
        categoriesInOutput_.RollBack(categoriesBefore);
        throw;
    } catch (...) {
        // Past the pane's capacity nothing is appended; otherwise what was converted is.
        if (!appended.GivenUp()) appended.Take(output);
        if (appended.GivenUp()) {
            seenInOutput_.RollBack(seenBefore);
            categoriesInOutput_.RollBack(categoriesBefore);
        }
        throw;
    }
    if (places) places->Finish(sinks.line);
    try {
        appended.Take(output);
    } catch (...) {
        seenInOutput_.RollBack(seenBefore);
        categoriesInOutput_.RollBack(categoriesBefore);
        throw;
    }
    // The list goes with the figures it belongs to.
    if (failedDialog_) failedDialog_->Forget();
    failures_ = std::move(failures);
    // Why nothing was kept, in velkor-convert's words, where the file points to a mistake.
    if (const messages::NothingKept warning = session.Warning(); !warning.text.empty())
        note = note.empty() ? warning.text : note + "; " + warning.text;
    ShowStatus(ComputeStatusFigures(output, session.ErrorCount()), session.LeftOut(), WithFullStop(note));
}

void TForm1::EmptyOutput() {
    TextPane(*Memo2).ReplaceText("");
    seenInOutput_.Clear();
    categoriesInOutput_.Clear();
    if (failedDialog_) failedDialog_->Forget();
    failures_.Clear();
    // The figures read as for the empty output that Write would now save.
    ShowStatus(ComputeStatusFigures(OutputText(), 0), {}, "");
}

void TForm1::AppendSeveral() {
    const BusyCursor busy;
    TextPane outputPane(*Memo2);
    OutputText output;
    output.Continue(outputPane.WholeText());
    if (outputPane.WholeText().empty()) {
        seenInOutput_.Clear();
        categoriesInOutput_.Clear();
    }
    FailureList failures;
    const SeenWaypoints::Mark seenBefore = seenInOutput_.Checkpoint();
    const std::size_t categoriesBefore = categoriesInOutput_.Count();
    SeveralFilesRun run;
    // The lines go into the pane as the files are read, a piece at a time.
    PaneAppend appended(*Memo2);
    try {
        WorkProgress progress(this, "Appending");
        run = AppendSeveralFiles(severalFiles_, CurrentFilterSettings(), seenInOutput_, output,
                                 categoriesInOutput_, failures, [&](std::uint64_t done, std::uint64_t total) {
                                     appended.Take(output);
                                     appended.Foresee(done, total);
                                     progress.Report(done, total);
                                 });
        appended.Take(output);
    } catch (...) {
        // Refused, unreadable or stopped: nothing of any file is converted.
        appended.GiveUp();
        seenInOutput_.RollBack(seenBefore);
        categoriesInOutput_.RollBack(categoriesBefore);
        throw;
    }
    if (failedDialog_) failedDialog_->Forget();
    failures_ = std::move(failures);
    ShowStatus(ComputeStatusFigures(output, run.errors), run.leftOut, WithFullStop(run.note));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo2 && event->type() == QEvent::ContextMenu) {
        const std::unique_ptr<QMenu> menu(Memo2->createStandardContextMenu());
        menu->setObjectName("OutputMenu");
        menu->addSeparator();
        menu->addAction("Empty the output", this, [this] { ShowingFailure([this] { EmptyOutput(); }); })
            ->setObjectName("EmptyOutput");
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if ((watched == Label7 || watched == Label10) && event->type() == QEvent::MouseButtonRelease) {
        ShowingFailure([this] { ShowFailedRecords(); });
        return true;
    }
    // Reached with Tab while there are failures, the figure opens them with Return or Space.
    if (watched == Label10 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            ShowingFailure([this] { ShowFailedRecords(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::ShowFailedRecords() {
    if (failures_.Empty()) return;
    if (!failedDialog_) {
        failedDialog_ =
            new FailedRecordsDialog(this, [this](const FailedRecord& record) { SelectFailedLine(record); });
    }
    failedDialog_->Show(failures_);
}

void TForm1::SelectFailedLine(const FailedRecord& record) {
    // Lines count from 1; in an archive from the start of its file, under its name line.
    long line = static_cast<long>(record.line) - 1;
    if (!record.entry.empty()) {
        const std::string_view text = TextPane(*Memo1).WholeText();
        std::optional<long> start;
        const auto found = [&](std::string_view name, std::size_t at) {
            if (start || name != record.entry) return;
            start = static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
        };
        if (ShowsArchiveAsRead(text)) {
            for (const ArchiveFileInPane& file : archiveFiles_) found(file.name, file.start);
        } else {
            ForEachArchiveFileInPane(text, [&](std::string_view name, std::string_view gpx) {
                found(name, static_cast<std::size_t>(gpx.data() - text.data()));
            });
        }
        if (!start) return;  // the pane was changed since
        line += *start;
    }
    if (line < 0 || line >= Memo1->lines()) return;
    Memo1->setSelection(static_cast<int>(line), 0, static_cast<int>(line) + 1, 0);
    Memo1->ensureLineVisible(static_cast<int>(line));
    // The list moves off the line it shows.
    if (failedDialog_) {
        const long position = Memo1->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long y = Memo1->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position);
        const long height = Memo1->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line);
        QWidget* view = Memo1->viewport();
        failedDialog_->KeepClearOf(QRect(view->mapToGlobal(QPoint(0, static_cast<int>(y))),
                                         QSize(view->width(), static_cast<int>(height))));
    }
}

void TForm1::ShowStatus(const StatusFigures& figures, const LeftOutCounts& leftOut, const std::string& note) {
    Label8->setText(QString::number(figures.records));
    Label9->setText(QString::number(figures.size));
    Label10->setText(QString::number(figures.errors));
    for (QLabel* figure : {Label8, Label9, Label10}) figure->adjustSize();
    // A note goes first; what was left out then shows when the mouse rests on it.
    const QString leftOutLine = FromCodePage(messages::LeftOutLine(leftOut));
    AppendNote->setText(note.empty() ? leftOutLine : FromCodePage(note));
    AppendNote->setToolTip(note.empty() ? QString() : leftOutLine);
    // With failures, the Errors figure opens their list.
    for (QLabel* errors : {Label7, Label10}) {
        errors->setCursor(failures_.Empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        errors->setToolTip(failures_.Empty() ? QString()
                                             : "Click, or press Return, to list the failed records");
    }
    Label10->setFocusPolicy(failures_.Empty() ? Qt::NoFocus : Qt::TabFocus);
    // Tab leaves out a widget that takes no focus when it is ordered: it is ordered again.
    if (!failures_.Empty()) {
        QWidget::setTabOrder(Button3, Label10);
        QWidget::setTabOrder(Label10, Memo2);
    }
}

void TForm1::Button3Click() {
    if (!RunFileDialog(this, SaveDialog1)) return;
    // The type chosen in the list; with the design's own, a name that ends
    // in another format's suffix asks for that format.
    constexpr auto kFormats = static_cast<qsizetype>(std::size(kPoiFormats));
    const qsizetype entry = std::clamp<qsizetype>(SaveDialog1.filterIndex, 1, 2 * kFormats) - 1;
    const NativePath path = QFile::encodeName(SaveDialog1.fileName).toStdString();
    if (entry >= kFormats) {
        SaveOutputSet(path, kPoiFormats[entry - kFormats]);
        return;
    }
    PoiFormat format = kPoiFormats[entry];
    if (format == PoiFormat::Asc) format = PoiFormatOfFileName(ToCodePage(SaveDialog1.fileName));
    SaveOutput(path, format);
}

void TForm1::SaveOutputSet(const NativePath& folder, PoiFormat format) {
    const BusyCursor busy;
    const std::vector<PoiEntry> entries = ReadPoiLines(
        TextPane(*Memo2).WholeText(),
        [this](std::size_t index, std::string_view line) { return categoriesInOutput_.Of(index, line); });
    SaveFileSet(folder, WriteCategoryFiles(format, entries, {}), kWriteLockWait);
}

void TForm1::SaveOutput(const NativePath& path, PoiFormat format) {
    const BusyCursor busy;
    const std::string_view text = TextPane(*Memo2).WholeText();
    std::string made;
    if (format != PoiFormat::Asc) {
        if (const std::string refusal = FileNameRefusal(format, ToCodePage(QFile::decodeName(path.c_str())));
            !refusal.empty())
            throw ConversionError(refusal);
        const std::vector<PoiEntry> entries = ReadPoiLines(
            text,
            [this](std::size_t index, std::string_view line) { return categoriesInOutput_.Of(index, line); });
        made = WritePoiFile(format, entries, {});
    }
    // Another run saving the same file is waited for briefly under the busy
    // cursor; then the error box says the file is locked.
    WriteWholeFile(path, format == PoiFormat::Asc ? text : std::string_view(made), kWriteLockWait);
}

void TForm1::Edit1KeyPress(NumberEdit&, char& key) {
    if (!BoxTakes(BoxKeys::Decimal, key)) key = 0;
}

void TForm1::Edit5KeyPress(NumberEdit&, char& key) {
    if (!BoxTakes(BoxKeys::Integer, key)) key = 0;
}

namespace {

// A text that does not convert keeps the focus, wholly selected, in its box;
// the failure goes on to the error box.
template <typename Result>
void StayUnlessConverts(NumberEdit& box, Result (*parse)(std::string_view)) {
    try {
        parse(ToCodePage(box.text()));
    } catch (const ConversionError&) {
        box.setFocus();
        box.selectAll();
        throw;
    }
}

}  // namespace

void TForm1::Edit1Exit(NumberEdit& box) { StayUnlessConverts(box, ParseDecimal); }

void TForm1::Edit5Exit(NumberEdit& box) { StayUnlessConverts(box, ParseInteger); }

NumberEdit* TForm1::SettingBox(std::string_view name, QWidget* parent) {
    const SettingRow& row = *SettingRowNamed(name);
    auto* box = new NumberEdit(InitialText(velkor::InitialText(row)), parent);
    settingBoxes_.emplace_back(box, &row);
    return box;
}

void TForm1::SettingBoxExit(NumberEdit& box, const SettingRow& row) {
    const std::string refused = SettingRefusal(row, ToCodePage(box.text()));
    if (refused.empty()) return;
    box.setFocus();
    box.selectAll();
    throw ConversionError(refused);
}

void TForm1::ShowingFailure(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const WorkCancelled&) {
        // The user stopped it: there is nothing to tell.
    } catch (const Failure& failure) {
        ShowErrorBox(failure.message());
    } catch (const std::bad_alloc&) {
        ShowErrorBox(messages::kOutOfMemory);
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
    }
}

bool TForm1::LeaveCheckPasses(QWidget& box) {
    bool passed = true;
    ShowingFailure([&] {
        passed = false;
        auto& edit = static_cast<NumberEdit&>(box);
        const auto setting = std::find_if(settingBoxes_.begin(), settingBoxes_.end(),
                                          [&](const auto& entry) { return entry.first == &box; });
        if (setting != settingBoxes_.end()) {
            SettingBoxExit(edit, *setting->second);
        } else if (&box == Edit5) {
            Edit5Exit(edit);
        } else {
            Edit1Exit(edit);
        }
        passed = true;
    });
    return passed;
}

}  // namespace velkor
