/*
 * Lays a document of sections, tables and figures out on A4 pages and writes it as a PDF through
 * Qt. WritePdf runs a Printer twice over the same painter: first without a writer, to count the
 * pages, then with it, to paint them, so that each footer can give the total. Both runs must break
 * pages at the same places, so heights are measured and the position moved whether or not anything
 * is painted. The output grows in a .part file and takes the target's name only once it is
 * complete.
 */
#include "platform/pdf/pdf_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kvex {

namespace {

// Points (1/72 inch): the writer runs at 72 dots per inch, so a dot is a point.
constexpr double kPageW = 595.28, kPageH = 841.89;  // A4 portrait
// Measured from the paper's top left corner, y growing downwards. Text ends at 781.89 and the
// footer's rule lies at 797.89, so the two cannot meet as long as blocks keep above kBottom.
constexpr double kLeft = 50, kRight = kPageW - 50, kTop = 48, kBottom = kPageH - 60;
constexpr double kFooterY = kPageH - 38;
constexpr double kFigureH = 200;
constexpr double kCellPad = 3;

const char* const kFamily = "DejaVu Sans";

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QColor Rgb(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

QFont Font(double points, bool bold = false) {
    QFont f(QString::fromLatin1(kFamily));
    f.setPointSizeF(points);
    f.setBold(bold);
    // Outlines, not hinted bitmaps: the text stays text and scales in a viewer. No
    // ligatures either, so the file's text reads back letter by letter ("fi", not one glyph).
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// A GUI application for programs without one: Qt's fonts need a platform, and a console
// tool has no display, so it gets the offscreen one.
bool EnsureGuiApplication(std::string* problem) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    // Qt allows one application object per process, so beside a plain QCoreApplication no GUI one
    // can be made.
    if (QCoreApplication::instance()) {
        if (problem) *problem = "no GUI application for the fonts";
        return false;
    }
    // QGuiApplication keeps a reference to argc and goes on using argv, so both must live as long
    // as it does; hence the statics, and an application that is not deleted.
    static int argc = 3;
    static char name[] = "kvex", opt[] = "-platform", plugin[] = "offscreen";
    static char* argv[] = {name, opt, plugin, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    return true;
}

// Round steps (1, 2, 5 times a power of ten) for about `wanted` ticks over [lo, hi].
double TickStep(double lo, double hi, int wanted) {
    const double span = hi - lo;
    if (!(span > 0)) return 1;
    const double raw = span / wanted;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    // For 0 to 10 with 6 wanted, raw is 1.67, mag 1 and f 1.67, so the step is 2 and the ticks are
    // 0, 2, 4, 6, 8 and 10.
    return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * mag;
}

int DecimalsOf(double step) {
    if (!(step > 0)) return 0;
    // A step of 0.05 gives 1.3, rounded up to 2 decimals; a step of 20 gives a negative number,
    // held at 0. The 1e-9 keeps a step of 0.1 at one decimal when its logarithm comes out a hair
    // off.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
}

QString Number(double v, int decimals) {
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;  // no "-0.000"
    return QString::number(v, 'f', decimals);
}

// One run over a document. Blocks ask Need for room, draw at y_ and then move y_ past themselves;
// only the drawing depends on painting(). Run resets y_ but not page_, so each run takes a new
// Printer.
class Printer {
public:
    Printer(QPainter& p, QPdfWriter* writer, const Document& doc, int pages)
        : p_(p), writer_(writer), doc_(doc), pages_(pages) {}

    // Lays the document out; paints only with a writer. Returns the number of pages.
    int Run() {
        y_ = kTop;
        Title();
        for (const DocSection& s : doc_.sections) Section(s);
        // NewPage puts the footer on each page it leaves; the last page is left by no one and gets
        // its own here.
        Footer();
        return page_;
    }

private:
    bool painting() const { return writer_ != nullptr; }

    void NewPage() {
        // The footer comes first: after newPage the painter is on the next sheet, and page_ must
        // still hold the old number.
        Footer();
        if (painting()) writer_->newPage();
        ++page_;
        y_ = kTop;
    }

    // Room for `h` more points, on a new page if this one has not got it.
    void Need(double h) {
        // At the top of a page a new one would offer no more room, so a block taller than the page
        // starts here instead of after a blank sheet.
        if (y_ + h > kBottom && y_ > kTop) NewPage();
    }

    void Footer() {
        if (!painting()) return;
        p_.save();
        p_.setPen(QPen(QColor(0x90, 0x90, 0x90), 0.5));
        p_.drawLine(QPointF(kLeft, kFooterY - 6), QPointF(kRight, kFooterY - 6));
        p_.setFont(Font(7.5));
        p_.setPen(Qt::black);
        const QRectF line(kLeft, kFooterY - 2, kRight - kLeft, 14);
        p_.drawText(line, Qt::AlignLeft | Qt::AlignTop, Q(doc_.footer));
        // The larger of the two numbers, so that the total cannot fall below the page it stands
        // on.
        p_.drawText(line, Qt::AlignRight | Qt::AlignTop,
                    QStringLiteral("Page %1 of %2").arg(page_).arg(std::max(pages_, page_)));
        p_.restore();
    }

    double TextHeight(const QFont& f, const QString& text, double width, int flags) const {
        // Metrics for the painter's own device, so that measured lines break where the drawn ones
        // do. The rectangle is 1e6 high so that only the width limits the text.
        const QFontMetricsF fm(f, p_.device());
        return fm.boundingRect(QRectF(0, 0, width, 1e6), flags, text).height();
    }

    void Title() {
        const QFont big = Font(16, true);
        const double h = TextHeight(big, Q(doc_.title), kRight - kLeft, Qt::TextWordWrap);
        if (painting()) {
            p_.setFont(big);
            p_.setPen(Qt::black);
            p_.drawText(QRectF(kLeft, y_, kRight - kLeft, h), Qt::TextWordWrap, Q(doc_.title));
        }
        y_ += h + 2;
        if (!doc_.subtitle.empty()) Paragraph(doc_.subtitle, Font(9));
        if (painting()) {
            p_.setPen(QPen(QColor(0x00, 0x80, 0xFF), 1.2));
            p_.drawLine(QPointF(kLeft, y_ + 2), QPointF(kRight, y_ + 2));
        }
        y_ += 10;
    }

    // Keeps the text in one piece: if it does not fit below y_, all of it moves to the next page.
    void Paragraph(const std::string& text, const QFont& f) {
        const QString t = Q(text);
        const double h = TextHeight(f, t, kRight - kLeft, Qt::TextWordWrap);
        Need(h);
        if (painting()) {
            p_.setFont(f);
            p_.setPen(Qt::black);
            p_.drawText(QRectF(kLeft, y_, kRight - kLeft, h), Qt::TextWordWrap, t);
        }
        y_ += h + 4;
    }

    // Height of a block's start: a section title never stands alone at a page's foot.
    double StartHeight(const DocBlock& b) const {
        switch (b.kind) {
            case DocBlock::Kind::Text:
                return TextHeight(Font(9), Q(b.text), kRight - kLeft, Qt::TextWordWrap);
            case DocBlock::Kind::Table:
                // An estimate for a header and one row of single-line cells; Table measures its
                // real rows itself.
                return 2 * 16.0;
            case DocBlock::Kind::Figure:
                return kFigureH;
        }
        return 0;
    }

    void Section(const DocSection& s) {
        const QFont f = Font(12, true);
        const double h = TextHeight(f, Q(s.title), kRight - kLeft, Qt::TextWordWrap);
        Need(h + 6 + (s.blocks.empty() ? 0 : StartHeight(s.blocks.front())));
        y_ += 6;
        if (painting()) {
            p_.setFont(f);
            p_.setPen(QColor(0x00, 0x40, 0x80));
            p_.drawText(QRectF(kLeft, y_, kRight - kLeft, h), Qt::TextWordWrap, Q(s.title));
        }
        y_ += h + 4;
        for (const DocBlock& b : s.blocks) {
            switch (b.kind) {
                case DocBlock::Kind::Text:
                    Paragraph(b.text, Font(9));
                    break;
                case DocBlock::Kind::Table:
                    Table(b.table);
                    break;
                case DocBlock::Kind::Figure:
                    Figure(b.figure);
                    break;
            }
        }
    }

    // Word wrap, or anywhere when a single word is wider than its cell (a checksum).
    int CellFlags(const QFont& f, const QString& text, double width) const {
        const QFontMetricsF fm(f, p_.device());
        // Word wrap does not break inside a word, so a word that is too wide would run out of its
        // cell. One such word switches the whole cell.
        for (const QString& word : text.split(QLatin1Char(' ')))
            if (fm.horizontalAdvance(word) > width) return Qt::TextWrapAnywhere;
        return Qt::TextWordWrap;
    }

    // The tallest cell decides, with one line as the least, so a row of empty cells still shows.
    // Widths and font must be those later given to Row, or the text will not fit the height.
    double RowHeight(const std::vector<std::string>& cells, const std::vector<double>& widths,
                     const QFont& f) const {
        double h = 0;
        for (size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            const QString t = Q(cells[c]);
            const double w = widths[c] - 2 * kCellPad;
            h = std::max(h, TextHeight(f, t, w, CellFlags(f, t, w)));
        }
        return std::max(h, QFontMetricsF(f, p_.device()).height()) + 2 * kCellPad;
    }

    // Draws at y_ without moving it: the caller adds h, in the counting run too. An invalid fill
    // colour means no background.
    void Row(const std::vector<std::string>& cells, const std::vector<double>& widths,
             const QFont& f, double h, const QColor& fill) {
        if (!painting()) return;
        if (fill.isValid()) p_.fillRect(QRectF(kLeft, y_, kRight - kLeft, h), fill);
        p_.setFont(f);
        p_.setPen(Qt::black);
        double x = kLeft;
        for (size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            const QString t = Q(cells[c]);
            const double w = widths[c] - 2 * kCellPad;
            p_.drawText(QRectF(x + kCellPad, y_ + kCellPad, w, h - 2 * kCellPad),
                        CellFlags(f, t, w) | Qt::AlignLeft | Qt::AlignTop, t);
            x += widths[c];
        }
        p_.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 0.5));
        p_.drawLine(QPointF(kLeft, y_ + h), QPointF(kRight, y_ + h));
    }

    void Table(const DocTable& t) {
        size_t columns = t.header.size();
        for (const auto& r : t.rows) columns = std::max(columns, r.size());
        if (columns == 0) return;
        std::vector<double> widths(columns, 1.0);
        // Widths are shares, not points, and count only when there is one for each column;
        // otherwise the columns are equal. Shares of 1 and 3 over the 495.28 points between the
        // margins give 123.82 and 371.46.
        if (t.widths.size() == columns) widths = t.widths;
        double sum = 0;
        for (double w : widths) sum += w;
        for (double& w : widths) w = w / sum * (kRight - kLeft);

        const QFont body = Font(8.5), bold = Font(8.5, true);
        const QColor headFill(0xE4, 0xEA, 0xF2), markFill(0xFF, 0xF0, 0xB0);
        auto header = [&] {
            if (t.header.empty()) return;
            const double h = RowHeight(t.header, widths, bold);
            Row(t.header, widths, bold, h, headFill);
            y_ += h;
        };
        const double headH = t.header.empty() ? 0 : RowHeight(t.header, widths, bold);
        // Asks for the header and the first row together, so that a header is not left behind at
        // the foot of a page.
        Need(headH + (t.rows.empty() ? 0 : RowHeight(t.rows.front(), widths, body)));
        header();
        for (size_t r = 0; r < t.rows.size(); ++r) {
            const bool mark = r < t.marked.size() && t.marked[r];
            const QFont& f = mark ? bold : body;
            const double h = RowHeight(t.rows[r], widths, f);
            // A row is not split: it moves whole to the next page, below a repeated header.
            if (y_ + h > kBottom) {
                NewPage();
                header();
            }
            Row(t.rows[r], widths, f, h, mark ? markFill : QColor());
            y_ += h;
        }
        y_ += 8;
    }

    void Figure(const DocFigure& fig) {
        Need(kFigureH);
        if (painting()) DrawFigure(fig, QRectF(kLeft, y_, kRight - kLeft, kFigureH - 10));
        y_ += kFigureH;
    }

    void DrawFigure(const DocFigure& fig, const QRectF& box) {
        p_.save();
        const QFont small = Font(7), label = Font(8), head = Font(9, true);
        const QFontMetricsF fm(small, p_.device());
        p_.setFont(head);
        p_.setPen(Qt::black);
        p_.drawText(QRectF(box.left(), box.top(), box.width(), 14), Qt::AlignLeft, Q(fig.title));

        // Legend, right-aligned on the title's line.
        double lx = box.right();
        p_.setFont(small);
        // Built from the right edge leftwards, so the last series comes first and the legend still
        // reads in series order. Each entry takes its name, 4 points of gap and a 12-point line
        // sample, with 10 points before the next one.
        for (auto it = fig.series.rbegin(); it != fig.series.rend(); ++it) {
            if (it->name.empty()) continue;
            const double w = fm.horizontalAdvance(Q(it->name));
            lx -= w;
            p_.setPen(Qt::black);
            p_.drawText(QPointF(lx, box.top() + 9), Q(it->name));
            lx -= 16;
            QPen pen(Rgb(it->color), 1.2);
            if (it->dashed) pen.setStyle(Qt::DashLine);
            p_.setPen(pen);
            p_.drawLine(QPointF(lx, box.top() + 6), QPointF(lx + 12, box.top() + 6));
            lx -= 10;
        }

        // The margins hold the y label and its numbers (48 at the left), title and legend (26
        // above), and the x numbers and label (30 below). In Figure's box this leaves a plot of
        // 435.28 by 134 points.
        const QRectF plot(box.left() + 48, box.top() + 26, box.width() - 48 - 12,
                          box.height() - 26 - 30);
        // An empty or reversed range becomes one unit wide, so that X and Y do not divide by zero.
        const double x0 = fig.xMin, x1 = fig.xMax > fig.xMin ? fig.xMax : fig.xMin + 1;
        const double y0 = fig.yMin, y1 = fig.yMax > fig.yMin ? fig.yMax : fig.yMin + 1;
        auto X = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
        auto Y = [&](double y) { return plot.bottom() - (y - y0) / (y1 - y0) * plot.height(); };

        // Grid and tick labels.
        const double xs = TickStep(x0, x1, 6), ys = TickStep(y0, y1, 5);
        // At least the decimals the step needs: with steps of 0.05 and one decimal, neighbouring
        // ticks would show the same number.
        const int xd = std::max(fig.xDecimals, DecimalsOf(xs));
        const int yd = std::max(fig.yDecimals, DecimalsOf(ys));
        p_.setFont(small);
        // Starts at the first multiple of the step inside the range: from 3 with a step of 2,
        // ceil(1.5) is 2 and the first tick 4. The small allowances keep a tick that lies right on
        // either end when rounding puts it just outside.
        for (double x = std::ceil(x0 / xs - 1e-9) * xs; x <= x1 + 1e-9 * (x1 - x0); x += xs) {
            p_.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 0.5));
            p_.drawLine(QPointF(X(x), plot.top()), QPointF(X(x), plot.bottom()));
            p_.setPen(Qt::black);
            p_.drawText(QRectF(X(x) - 30, plot.bottom() + 2, 60, 10), Qt::AlignHCenter,
                        Number(x, xd));
        }
        for (double y = std::ceil(y0 / ys - 1e-9) * ys; y <= y1 + 1e-9 * (y1 - y0); y += ys) {
            p_.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 0.5));
            p_.drawLine(QPointF(plot.left(), Y(y)), QPointF(plot.right(), Y(y)));
            p_.setPen(Qt::black);
            p_.drawText(QRectF(plot.left() - 46, Y(y) - 5, 43, 10),
                        Qt::AlignRight | Qt::AlignVCenter, Number(y, yd));
        }
        p_.setFont(label);
        p_.drawText(QRectF(plot.left(), plot.bottom() + 13, plot.width(), 12), Qt::AlignHCenter,
                    Q(fig.xLabel));
        p_.save();
        // The origin moves to the middle of the plot's height and turns a quarter left, so the
        // label reads upwards and its rectangle's width runs along the plot's height.
        p_.translate(box.left() + 6, plot.center().y());
        p_.rotate(-90);
        p_.drawText(QRectF(-plot.height() / 2, -6, plot.height(), 12), Qt::AlignHCenter,
                    Q(fig.yLabel));
        p_.restore();

        // From here on, bars, lines and marks beyond the axes are cut at the plot's edge. The tick
        // numbers and axis labels lie outside it and so had to be drawn before.
        p_.setClipRect(plot);
        // Bars.
        for (size_t i = 0; i < fig.bins.size(); ++i) {
            const double a = fig.binStart + static_cast<double>(i) * fig.binWidth;
            const QRectF bar(QPointF(X(a), Y(fig.bins[i])), QPointF(X(a + fig.binWidth), Y(0)));
            const QColor fill =
                Rgb(i < fig.binColors.size() ? fig.binColors[i] : static_cast<uint32_t>(0x9DB8D8));
            p_.fillRect(bar, fill);
            p_.setPen(QPen(fill.darker(140), 0.4));
            p_.drawRect(bar);
        }
        // Lines.
        for (const DocSeries& s : fig.series) {
            QPainterPath path;
            const size_t n = std::min(s.x.size(), s.y.size());
            for (size_t i = 0; i < n; ++i) {
                const QPointF pt(X(s.x[i]), Y(s.y[i]));
                if (i == 0)
                    path.moveTo(pt);
                else
                    path.lineTo(pt);
            }
            QPen pen(Rgb(s.color), 0.9);
            if (s.dashed) pen.setStyle(Qt::DashLine);
            p_.setPen(pen);
            p_.setBrush(Qt::NoBrush);
            // A path of a single point has no line to stroke, so it is shown as a dot.
            if (n == 1)
                p_.drawEllipse(path.currentPosition(), 1.5, 1.5);
            else
                p_.drawPath(path);
        }
        // Marks, labelled inside the plot at their end.
        p_.setFont(small);
        for (const DocMark& m : fig.xMarks) {
            if (m.at < x0 || m.at > x1) continue;
            QPen pen(Rgb(m.color), 1.0, Qt::DashLine);
            p_.setPen(pen);
            p_.drawLine(QPointF(X(m.at), plot.top()), QPointF(X(m.at), plot.bottom()));
            // Right of the line, or left of it where the plot ends.
            const double w = fm.horizontalAdvance(Q(m.label));
            // With the plot ending at 533.28, a 30-point label for a line at 520 would reach 552,
            // so it starts at 488 instead.
            const double at = X(m.at) + 2 + w > plot.right() ? X(m.at) - 2 - w : X(m.at) + 2;
            p_.drawText(QPointF(at, plot.top() + 8), Q(m.label));
        }
        for (const DocMark& m : fig.yMarks) {
            if (m.at < y0 || m.at > y1) continue;
            QPen pen(Rgb(m.color), 1.0, Qt::DashLine);
            p_.setPen(pen);
            p_.drawLine(QPointF(plot.left(), Y(m.at)), QPointF(plot.right(), Y(m.at)));
            const double w = fm.horizontalAdvance(Q(m.label));
            p_.drawText(QPointF(plot.right() - w - 2, Y(m.at) - 2), Q(m.label));
        }
        // Clipping ends before the frame is drawn, since half of the frame's stroke lies outside
        // the plot and would be cut away.
        p_.setClipping(false);
        p_.setPen(QPen(Qt::black, 0.8));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(plot);
        p_.restore();
    }

    QPainter& p_;
    QPdfWriter* writer_;
    const Document& doc_;
    int pages_;
    // Starts at 1 because the writer opens with its first page ready; newPage is called only for
    // those after it.
    int page_ = 1;
    double y_ = kTop;
};

}  // namespace

// Returns 1 when the file is in place, else 0 with the reason in *problem. The pointer may be
// null; on success the text is cleared.
int WritePdf(const Document& doc, const std::string& path, std::string* problem) {
    std::string why;
    if (!EnsureGuiApplication(&why)) {
        if (problem) *problem = why;
        return 0;
    }
    const QFileInfo target(Q(path));
    if (target.isDir()) {
        if (problem) *problem = "a folder of that name is there";
        return 0;
    }
    // Written beside the target, then put in its place whole.
    const QString part = target.absoluteFilePath() + QStringLiteral(".part");
    int pages = 0;
    {
        // The block ends the writer's life, which closes its file, before the size is checked and
        // the file renamed. The painter is declared after the writer so that it is destroyed
        // first, also on the early return.
        QPdfWriter writer(part);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setTitle(Q(doc.title));
        writer.setCreator(Q(doc.footer));
        QPainter painter;
        if (!painter.begin(&writer)) {
            QFile::remove(part);
            if (problem) *problem = "cannot write " + path;
            return 0;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        // Uses the painter already begun on the writer, so that its font metrics, and with them
        // the page breaks, are those of the painting run.
        pages = Printer(painter, nullptr, doc, 0).Run();  // counts the pages
        Printer(painter, &writer, doc, pages).Run();
        painter.end();
    }
    QFile written(part);
    // A second check on the result: a file that is absent or empty must not replace the target.
    if (!written.exists() || written.size() == 0) {
        QFile::remove(part);
        if (problem) *problem = "cannot write " + path;
        return 0;
    }
    // The .part file is in the target's own folder, so the rename stays within one directory and
    // copies no data. If it fails, the partial file is removed and the target is left as it was.
    if (std::rename(part.toLocal8Bit().constData(), path.c_str()) != 0) {
        QFile::remove(part);
        if (problem) *problem = "cannot write " + path;
        return 0;
    }
    if (problem) problem->clear();
    return 1;
}

}  // namespace kvex
