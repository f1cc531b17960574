// A printable document as plain data: sections of text, tables and figures (series over
// axes, histogram bins). The station composes one without any toolkit; a provider prints
// it (WriteDocumentPdf, platform_system.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvex {

struct DocTable {
    std::vector<std::string> header;             // column titles; empty: no title row
    std::vector<std::vector<std::string>> rows;  // cells, as many as the widest row
    std::vector<bool> marked;                    // per row: emphasised (a difference)
    std::vector<double> widths;                  // share of the width per column; empty: even
};

struct DocSeries {
    std::string name;  // in the figure's legend; empty: not listed
    std::vector<double> x, y;
    uint32_t color = 0x000000;  // 24-bit RGB
    bool dashed = false;
};

// A vertical (x) or horizontal (y) line across the plot, labelled at its end.
struct DocMark {
    std::string label;
    double at = 0;
    uint32_t color = 0x000000;
};

struct DocFigure {
    std::string title, xLabel, yLabel;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    int xDecimals = 0, yDecimals = 0;
    // Bars of `binWidth` from `binStart`, heights in y units; empty for a line figure.
    double binStart = 0, binWidth = 0;
    std::vector<double> bins;
    std::vector<uint32_t> binColors;  // per bar; empty: one colour for all
    std::vector<DocSeries> series;
    std::vector<DocMark> xMarks, yMarks;
};

struct DocBlock {
    enum class Kind { Text, Table, Figure };
    Kind kind = Kind::Text;
    std::string text;
    DocTable table;
    DocFigure figure;
};

struct DocSection {
    std::string title;
    std::vector<DocBlock> blocks;
};

struct Document {
    std::string title;
    std::string subtitle;
    std::string footer;  // on every page, beside "Page n of m"
    std::vector<DocSection> sections;
};

inline DocBlock TextBlock(std::string text) {
    DocBlock b;
    b.kind = DocBlock::Kind::Text;
    b.text = std::move(text);
    return b;
}
inline DocBlock TableBlock(DocTable table) {
    DocBlock b;
    b.kind = DocBlock::Kind::Table;
    b.table = std::move(table);
    return b;
}
inline DocBlock FigureBlock(DocFigure figure) {
    DocBlock b;
    b.kind = DocBlock::Kind::Figure;
    b.figure = std::move(figure);
    return b;
}

}  // namespace kvex
