// The program as a careful Qt developer would write it by hand, for the
// size-change benchmark to measure beside it: the same window, the same kinds
// of widgets at the same places in the same fonts, kept in proportion as the
// window is resized, with no store and no toolkit. Each size change scales
// every widget from its geometry at start, kept in memory, with the program's
// integer arithmetic, so that what the program spends beyond this is what its
// store and its toolkit add.
//
//     peer_window                    shows the window
//     peer_window --layout W H       prints, as JSON in the terms of the
//                                    program's records, where the widgets
//                                    are at an outer size of W by H, and ends

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// The window's design: its outer size, and the text height and pixels per
// inch its fonts were chosen for.
constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 600;
constexpr int kDesignTextHeight = 24;
constexpr int kDesignPixelsPerInch = 96;
constexpr int kWindowFontHeight = -19;
// What the edit box leaves around its text, as the program's does.
constexpr int kEditBorder = 8;
constexpr int kBarHeight = 29;
constexpr int kIndicatorWidth = 11;
constexpr int kCellWidth = 64;
constexpr int kCellHeight = 24;

// The families the program's Qt backend shows the design's Windows fonts in.
const QString kSans = QStringLiteral("DejaVu Sans");     // MS Sans Serif
const QString kKai = QStringLiteral("AR PL UKai TW");    // 標楷體
const QString kMing = QStringLiteral("AR PL UMing TW");  // 新細明體

// current * value / reference with the product in 64 bits, truncated toward
// zero and held in 32 bits: the program's own arithmetic, so that both
// windows put every widget on the same pixel. No reference here is 0.
std::int32_t scale(std::int32_t current, std::int32_t value, std::int32_t reference)
{
    const std::int64_t result = static_cast<std::int64_t>(current) * value / reference;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// height * (P * fontHeight / P0) / referenceHeight, the inner quotient first,
// at the pixels per inch the layout was taken at (P = P0).
std::int32_t scaleFont(std::int32_t height, std::int32_t fontHeight, std::int32_t referenceHeight,
                       std::int32_t pixelsPerInch)
{
    return scale(height, scale(pixelsPerInch, fontHeight, pixelsPerInch), referenceHeight);
}

// a * b / c rounded to the nearest, halves away from zero: how the window is
// fitted to a screen at start.
int mulDiv(int a, int b, int c)
{
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t magnitude = ((product < 0 ? -product : product) + c / 2) / c;
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

// A font of the design's kind of height: a negative one is the character
// height in pixels, a positive one includes the internal leading (about a
// fifth). Glyphs stay within what the rasteriser draws sensibly.
QFont fontOf(const QString& family, int height)
{
    QFont font(family);
    const std::int64_t pixels = height < 0 ? -static_cast<std::int64_t>(height) : height * std::int64_t{4} / 5;
    font.setPixelSize(static_cast<int>(std::clamp<std::int64_t>(pixels, 1, 2048)));
    return font;
}

// A white square with a black outline one pixel wide, inside its bounds.
class Square final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A widget and where it was at the design's outer size.
struct Placed {
    QWidget* widget;
    QRect start;
    QString family;  // none: the widget has no text
    int fontHeight = 0;
};

struct Section {
    QLabel* label;
    int start;  // at the design's size
    int width;  // now; the last section's, which reaches to the size grip, is only kept
};

// A column of the data grid at the design's size, and its cells' font now.
struct Column {
    int width;
    int fontHeight;
    int titleFontHeight;
    // No row shows it, as in the program; it is kept in step all the same.
    QFont font;
};

class PeerWindow final : public QWidget {
public:
    PeerWindow()
    {
        setWindowTitle(QStringLiteral("PeerWindow"));
        setAutoFillBackground(true);
        pixelsPerInch_ = static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
        windowFontHeight_ = mulDiv(kWindowFontHeight, pixelsPerInch_, kDesignPixelsPerInch);
        setFont(fontOf(kSans, windowFontHeight_));
        // A window designed for text 24 pixels high is fitted at start to the
        // text its font makes here: every edge, and the point size of each
        // font of a widget's own, by measured / 24. The program does so, and
        // the peer starts where it starts.
        textHeight_ = QFontMetrics(font()).height();

        auto* label = new QLabel(QStringLiteral("Label1"), this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        sizeToText(place(label, "Label1", {64, 112, 56, 24}, kSans, -19), label->text());
        place(new Square(this), "Shape1", {336, 16, 65, 65});
        auto* button = new QPushButton(QStringLiteral("Button1"), this);
        place(button, "Button1", {128, 64, 129, 49}, kSans, -16);
        place(new QPlainTextEdit(QStringLiteral("Memo1"), this), "Memo1", {440, 72, 185, 89}, kSans);
        heightToText(place(new QLineEdit(QStringLiteral("Edit1"), this), "Edit1", {88, 144, 121, 32}, kSans));
        place(new QRadioButton(QStringLiteral("RadioButton1"), this), "RadioButton1", {240, 144, 113, 17}, kSans);
        auto* panel = new QLabel(QStringLiteral("Panel1"), this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
        panel->setAlignment(Qt::AlignCenter);
        panel->setAutoFillBackground(true);
        place(panel, "Panel1", {88, 400, 185, 73}, kSans, -19);
        makeStatusBar();
        makeDataGrid();
        makeStringGrid();

        // The first widget that takes the keyboard has it, as in the program.
        button->setFocus();
        move(602, 101);
        resize(kDesignWidth, kDesignHeight);
    }

    // Every widget in proportion to an outer size of width by height
    // against the design's.
    void layOut(int width, int height)
    {
        const auto horizontal = [width](int value) { return scale(width, value, kDesignWidth); };
        const auto vertical = [height](int value) { return scale(height, value, kDesignHeight); };
        const auto font = [this, height](int value) { return scaleFont(height, value, kDesignHeight, pixelsPerInch_); };
        for (const Placed& placed : placed_) {
            const QRect& start = placed.start;
            placed.widget->setGeometry(horizontal(start.x()), vertical(start.y()), horizontal(start.width()),
                                       vertical(start.height()));
            if (!placed.family.isEmpty())
                placed.widget->setFont(fontOf(placed.family, font(placed.fontHeight)));
        }

        // The bar keeps to the foot of the window, as wide as it.
        placeStatusBar(vertical(kBarHeight));
        bar_->setFont(fontOf(barFamily_, font(barFontHeight_)));
        for (Section& section : sections_) {
            section.width = horizontal(section.start);
            if (&section != &sections_.back())
                section.label->setFixedWidth(section.width);
        }

        auto* table = static_cast<QTableWidget*>(grid_->widget);
        for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
            Column& column = columns_[static_cast<std::size_t>(i)];
            table->setColumnWidth(i, horizontal(column.width));
            column.font = fontOf(kMing, font(column.fontHeight));
            table->horizontalHeaderItem(i)->setFont(fontOf(kKai, font(column.titleFontHeight)));
        }

        // Every cell takes the default size, the first column, which is the
        // row headers, too.
        auto* cells = static_cast<QTableWidget*>(cells_->widget);
        const int cellWidth = horizontal(kCellWidth);
        const int cellHeight = vertical(kCellHeight);
        cells->verticalHeader()->setFixedWidth(cellWidth);
        cells->horizontalHeader()->setDefaultSectionSize(cellWidth);
        cells->horizontalHeader()->setFixedHeight(cellHeight);
        cells->verticalHeader()->setDefaultSectionSize(cellHeight);
    }

    // Where the widgets are, read back from them, as the program records a
    // layout: each control's bounds and font height, the status bar's
    // section widths, the data grid's columns, the string grid's cell size.
    QJsonObject records() const
    {
        QJsonObject layout;
        const auto bounds = [](const QWidget& widget) {
            const QRect r = widget.geometry();
            QJsonObject record{{"Left", r.x()}, {"Top", r.y()}, {"Width", r.width()}, {"Height", r.height()}};
            record["FontHeight"] = -widget.font().pixelSize();
            return record;
        };
        for (const Placed& placed : placed_) {
            QJsonObject record = bounds(*placed.widget);
            if (placed.family.isEmpty())
                record.remove("FontHeight");
            layout[placed.widget->objectName()] = record;
        }
        layout["StatusBar1"] = bounds(*bar_);
        QJsonObject panels;
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            const Section& section = sections_[i];
            const bool last = i + 1 == sections_.size();
            panels[QString::number(i)] = last ? section.width : section.label->maximumWidth();
        }
        layout["StatusBar1\\Panels"] = panels;
        const auto* table = static_cast<const QTableWidget*>(grid_->widget);
        QJsonObject columns;
        for (int i = 0; i < table->columnCount(); ++i) {
            columns[QStringLiteral("Width%1").arg(i)] = table->columnWidth(i);
            columns[QStringLiteral("FontHeight%1").arg(i)] = -columns_[static_cast<std::size_t>(i)].font.pixelSize();
            columns[QStringLiteral("TitleFontHeight%1").arg(i)] = -table->horizontalHeaderItem(i)->font().pixelSize();
        }
        layout["DBGrid1\\Columns"] = columns;
        const auto* cells = static_cast<const QTableWidget*>(cells_->widget);
        QJsonObject grid = layout["StringGrid1"].toObject();
        grid["DefaultColWidth"] = cells->horizontalHeader()->defaultSectionSize();
        grid["DefaultRowHeight"] = cells->verticalHeader()->defaultSectionSize();
        layout["StringGrid1"] = grid;
        return layout;
    }

protected:
    void moveEvent(QMoveEvent*) override { fitInsideFrame(); }
    void resizeEvent(QResizeEvent*) override
    {
        fitInsideFrame();
        const QRect outer = frameGeometry();
        layOut(outer.width(), outer.height());
    }

private:
    // Places a widget where the design puts it, fitted to the screen; a
    // widget with text and no font of its own takes the window's.
    Placed& place(QWidget* widget, const char* name, QRect designed, const QString& family = {}, int ownFontHeight = 0)
    {
        widget->setObjectName(QString::fromUtf8(name));
        Placed placed{widget, fitted(designed), family, windowFontHeight_};
        if (ownFontHeight != 0)
            placed.fontHeight = textHeight_ == kDesignTextHeight ? ownFontHeight : fittedFont(ownFontHeight);
        widget->setGeometry(placed.start);
        if (!family.isEmpty())
            widget->setFont(fontOf(family, placed.fontHeight));
        return placed_.emplace_back(placed);
    }

    // The edges, each rounded; a width or height is what lies between them.
    QRect fitted(const QRect& designed) const
    {
        const int left = mulDiv(designed.x(), textHeight_, kDesignTextHeight);
        const int top = mulDiv(designed.y(), textHeight_, kDesignTextHeight);
        const int right = mulDiv(designed.x() + designed.width(), textHeight_, kDesignTextHeight);
        const int bottom = mulDiv(designed.y() + designed.height(), textHeight_, kDesignTextHeight);
        return {left, top, right - left, bottom - top};
    }

    // A font's whole point size, fitted and rounded, back in pixels.
    int fittedFont(int height) const
    {
        const int points = -mulDiv(height, 72, pixelsPerInch_);
        return -mulDiv(mulDiv(points, textHeight_, kDesignTextHeight), pixelsPerInch_, 72);
    }

    // The label starts as large as its text, the edit box as high as its
    // text and its border.
    static void sizeToText(Placed& placed, const QString& text)
    {
        const QFontMetrics metrics(placed.widget->font());
        placed.start.setSize({metrics.horizontalAdvance(text), metrics.height()});
        placed.widget->setGeometry(placed.start);
    }
    static void heightToText(Placed& placed)
    {
        placed.start.setHeight(QFontMetrics(placed.widget->font()).height() + kEditBorder);
        placed.widget->setGeometry(placed.start);
    }

    // Three sunken sections along the window's foot, in the screen's
    // ordinary font, the last reaching to the size grip.
    void makeStatusBar()
    {
        bar_ = new QStatusBar(this);
        bar_->setObjectName(QStringLiteral("StatusBar1"));
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        barFamily_ = system.family();
        barFontHeight_ = -mulDiv(system.pointSize() > 0 ? system.pointSize() : 9, pixelsPerInch_, 72);
        bar_->setFont(fontOf(barFamily_, barFontHeight_));
        const struct {
            const char* text;
            int width;
        } sections[] = {{"DATE TIME", 100}, {"TEXT", 60}, {"", 50}};
        for (const auto& [text, width] : sections) {
            auto* label = new QLabel(QString::fromUtf8(text));
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setLineWidth(1);
            const bool last = sections_.size() + 1 == std::size(sections);
            if (!last)
                label->setFixedWidth(width);
            bar_->addWidget(label, last ? 1 : 0);
            sections_.push_back({label, width, width});
        }
    }

    void placeStatusBar(int height) { bar_->setGeometry(0, this->height() - height, width(), height); }

    // No data source: the column titles, each in its own font, beside the
    // indicator column, and no rows.
    void makeDataGrid()
    {
        grid_ = &place(new QTableWidget(0, 5, this), "DBGrid1", {344, 192, 441, 345}, kKai, -16);
        auto* table = static_cast<QTableWidget*>(grid_->widget);
        table->verticalHeader()->setFixedWidth(kIndicatorWidth);
        table->horizontalHeader()->setMinimumSectionSize(0);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const char* titles[] = {"A", "BC", "DEF", "GH", ""};
        for (int i = 0; i < 5; ++i) {
            auto* title = new QTableWidgetItem(QString::fromUtf8(titles[i]));
            title->setFont(fontOf(kKai, -19));
            title->setTextAlignment(Qt::AlignCenter);
            table->setHorizontalHeaderItem(i, title);
            table->setColumnWidth(i, kCellWidth);
            columns_.push_back({kCellWidth, -16, -19, fontOf(kMing, -16)});
        }
    }

    // Five by five: the fixed first row and column are the table's headers.
    void makeStringGrid()
    {
        cells_ = &place(new QTableWidget(4, 4, this), "StringGrid1", {16, 224, 320, 120}, kSans);
        auto* table = static_cast<QTableWidget*>(cells_->widget);
        for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
            header->setMinimumSectionSize(0);
            header->setSectionResizeMode(QHeaderView::Fixed);
        }
        table->setHorizontalHeaderLabels(QStringList(4, QString()));
        table->setVerticalHeaderLabels(QStringList(4, QString()));
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const int widths[] = {64, 64, 58, 64, 64};
        table->verticalHeader()->setFixedWidth(widths[0]);
        for (int column = 1; column < 5; ++column)
            table->setColumnWidth(column - 1, widths[column]);
        table->horizontalHeader()->setDefaultSectionSize(kCellWidth);
        table->horizontalHeader()->setFixedHeight(kCellHeight);
        table->verticalHeader()->setDefaultSectionSize(kCellHeight);
    }

    // The window manager frames the window only once it is shown: the window
    // then takes, once, the client size that makes its outer size the
    // design's, as the program does. A size from anyone else ends that.
    void fitInsideFrame()
    {
        if (framed_)
            return;
        const QRect outer = frameGeometry();
        if (outer.size() == size())
            return;
        framed_ = true;
        if (size() == QSize(kDesignWidth, kDesignHeight))
            resize(kDesignWidth - (outer.width() - width()), kDesignHeight - (outer.height() - height()));
    }

    int pixelsPerInch_ = kDesignPixelsPerInch;
    int windowFontHeight_ = kWindowFontHeight;
    int textHeight_ = kDesignTextHeight;
    bool framed_ = false;
    // A deque, so that what place() returns stays where it is.
    std::deque<Placed> placed_;
    const Placed* grid_ = nullptr;
    const Placed* cells_ = nullptr;
    QStatusBar* bar_ = nullptr;
    QString barFamily_;
    int barFontHeight_ = 0;
    std::vector<Section> sections_;
    std::vector<Column> columns_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The program's style: its own draws as Fusion does on a screen of one
    // device pixel to the logical pixel, as Xvfb's is.
    QApplication::setStyle(QStringLiteral("Fusion"));
    PeerWindow window;
    if (argc == 4 && std::strcmp(argv[1], "--layout") == 0) {
        const int width = std::stoi(argv[2]);
        const int height = std::stoi(argv[3]);
        // Hidden, the window has no frame: its outer size is its size.
        window.resize(width, height);
        window.layOut(width, height);
        std::fputs(QJsonDocument(window.records()).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputs("\n", stdout);
        return 0;
    }
    window.show();
    return application.exec();
}
