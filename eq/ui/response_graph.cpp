/*
 * Draws the EQ response graph into two images of its own: a grid image painted once per
 * DrawGraphGrid, and a canvas that starts as a copy of the grid and takes the curve and the
 * markers. Each drawing step reports what it drew through Touch, which keeps the first and last
 * touched column of each row and a box around them all. CopyGrid copies just those row spans back
 * from the grid and clears the record, so wiping costs only what was drawn. Painting puts the
 * canvas on the widget, and the mouse handlers pass events to the callbacks.
 */
#include "eq/ui/response_graph.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "eq/ui/eq_box.h"

namespace k7310 {
namespace {

const QColor kBackground(20, 20, 20);
const QColor kFrame(128, 128, 128);
const QColor kGridLine(64, 64, 64);
const QColor kLabelText(255, 255, 255);
const QColor kLabelBox(4, 2, 4);
const QColor kCurve(255, 0, 0);

struct Label {
  int x, y;
  const char* text;
};
// Fixed pixel positions: these labels do not move with the size given to DrawGraphGrid.
constexpr Label kLevelLabels[] = {{4, 10, "+15dB"}, {4, 33, "+10dB"},  {8, 56, "+5dB"},   {12, 79, "0dB"},
                                  {9, 102, "-5dB"}, {6, 126, "-10dB"}, {6, 149, "-15dB"}, {6, 172, "-20dB"},
                                  {6, 195, "-25dB"}, {6, 218, "-30dB"}};
constexpr Label kFreqLabels[] = {{90, 226, "20Hz"},   {166, 226, "50Hz"}, {222, 226, "100Hz"}, {280, 226, "200Hz"},
                                 {357, 226, "500Hz"}, {417, 226, "1KHz"}, {475, 226, "2KHz"},  {552, 226, "5KHz"},
                                 {607, 226, "10KHz"}, {666, 226, "20KHz"}};

// Text as the canvas writes it: top-left at (x, y), aliased, in one colour; on a filled box or transparent.
void Text(QImage& image, int x, int y, const QString& text, const QFont& font, QColor colour, const QColor* box) {
  QPainter p(&image);
  QFont f = font;
  // Aliased text has only the exact colour on its pixels, which NumberPixels relies on when it
  // picks out pure white.
  f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  const QFontMetrics m(f);
  const QRect r(x, y, m.horizontalAdvance(text), m.height());
  if (box) p.fillRect(r, *box);
  p.setPen(colour);
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
}

void Put(QImage& image, int x, int y, QRgb c) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
  // Writing through scanLine as QRgb holds because every image drawn here is Format_RGB32.
  reinterpret_cast<QRgb*>(image.scanLine(y))[x] = c;
}

}  // namespace

ResponseGraph::ResponseGraph(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Image5"));
  // The paint event covers the whole widget with the canvas, which has the widget's fixed size, so
  // Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ResponseGraph::Line(QImage& image, QPoint from, QPoint to, QColor colour) {
  // Bresenham from the first point towards the second, which is left out.
  const QRgb c = colour.rgb();
  int x = from.x(), y = from.y();
  const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
  const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
  int err = dx + dy;
  // Example: (0,0) to (3,1) puts (0,0), (1,0) and (2,1) and stops on reaching (3,1); equal points
  // put nothing.
  while (x != to.x() || y != to.y()) {
    Put(image, x, y, c);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void ResponseGraph::FillRect(QImage& image, QPoint topLeft, QPoint bottomRight, QColor colour) {
  const QRgb c = colour.rgb();
  // Half-open: (x-4, y-4) to (x+4, y+4) fills 8 by 8 pixels.
  for (int y = topLeft.y(); y < bottomRight.y(); ++y)
    for (int x = topLeft.x(); x < bottomRight.x(); ++x) Put(image, x, y, c);
}

void ResponseGraph::DrawGraphGrid(int width, int height) {
  gridSize_ = QSize(width, height);
  setFixedSize(width, height);
  // Example width 700: left inset 654 * 0.09 = 58, right inset 654 * 0.05 = 32.
  GraphLeftInset = static_cast<int>((width - 46) * 0.09);
  GraphRightInset = static_cast<int>((width - 46) * 0.05);
  // Nothing is painted here; EnsureGrid paints on first use, which also drops anything drawn on
  // the old canvas.
  gridDue_ = true;
  update();
}

void ResponseGraph::EnsureGrid() const {
  if (!gridDue_) return;
  gridDue_ = false;
  const int width = gridSize_.width(), height = gridSize_.height();
  grid_ = QImage(width, height, QImage::Format_RGB32);
  // Every row in the background colour, as a line from x 0 to the width (which leaves the width out) would put it.
  grid_.fill(kBackground.rgb());
  const QPoint corners[] = {{41, 17}, {width - 6, 17}, {width - 6, height - 24}, {41, height - 24}, {41, 17}};
  // Each segment leaves out its end, which is the next segment's start, and the last one ends on
  // the first corner, so every frame pixel is set once.
  for (int i = 0; i + 1 < 5; ++i) Line(grid_, corners[i], corners[i + 1], kFrame);
  for (int j = 1; j <= 8; ++j) {
    // Eight lines split height - 40 into nine bands from y 17; for height 250 the first lies at 23
    // + 17 = 40.
    const int y = static_cast<int>((height - 40) / 9.0 * j) + 17;
    Line(grid_, {42, y}, {width - 6, y}, kGridLine);
  }
  const double span = width - 47 - GraphLeftInset - GraphRightInset;
  // 20, 30 .. 90, 100, 200 .. 900, 1000, 2000 .. 9000, 10000 Hz: 27 lines.
  for (int f = 20; f <= 10000; f += f < 100 ? 10 : f < 1000 ? 100 : 1000) {
    // Three decades over span, so 20 Hz sits at the left inset; with width 700, span is 563 and
    // 200 Hz falls at 187 + 58 + 41 = 286.
    const int x = static_cast<int>(std::log(f / 20.0) / std::log(10.0) * span / 3) + GraphLeftInset + 41;
    Line(grid_, {x, 18}, {x, height - 24}, kGridLine);
  }
  Line(grid_, {GraphLeftInset + 41, 18}, {GraphLeftInset + 41, height - 24}, kGridLine);
  // This right edge is where 20 kHz maps: 41 + 58 + 563 = 662 = 700 - 32 - 6.
  Line(grid_, {width - GraphRightInset - 6, 18}, {width - GraphRightInset - 6, height - 24}, kGridLine);
  // "Arial" 8 pt at 96 dpi: 11 pixels, in pixels like the window font.
  QFont arial(QStringLiteral("Arial"));
  arial.setPixelSize(11);
  // Liberation Sans stands in where Arial is not installed.
  arial.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  for (const Label& l : kLevelLabels) Text(grid_, l.x, l.y, QString::fromLatin1(l.text), arial, kLabelText, &kLabelBox);
  for (const Label& l : kFreqLabels) Text(grid_, l.x, l.y, QString::fromLatin1(l.text), arial, kLabelText, &kLabelBox);
  canvas_ = grid_.copy();
  // A row of (width, -1) has first > last: nothing drawn on it yet.
  drawnColumns_.assign(static_cast<std::size_t>(height), {width, -1});
  drawn_ = Box{};
}

void ResponseGraph::Touch(int x0, int y0, int x1, int y1, Box& box) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, canvas_.width() - 1), y1 = std::min(y1, canvas_.height() - 1);
  // Parts outside the image are clipped off; a box wholly outside records nothing.
  if (x0 > x1 || y0 > y1) return;
  for (int y = y0; y <= y1; ++y) {
    std::pair<int, int>& row = drawnColumns_[static_cast<std::size_t>(y)];
    row.first = std::min(row.first, x0);
    row.second = std::max(row.second, x1);
  }
  box.Add({x0, y0, x1, y1});
}

void ResponseGraph::CopyGrid() {
  EnsureGrid();
  if (drawn_.left > drawn_.right) return;
  // Only the rows' drawn spans: a drag redraws many times a second.
  uchar* to = canvas_.bits();
  const uchar* from = grid_.constBits();
  // Both images have the same size and format, so one offset serves both.
  const qsizetype line = grid_.bytesPerLine();
  constexpr int kPixel = 4;  // RGB32
  for (int y = drawn_.top; y <= drawn_.bottom; ++y) {
    std::pair<int, int>& row = drawnColumns_[static_cast<std::size_t>(y)];
    if (row.first > row.second) continue;
    const qsizetype at = y * line + row.first * kPixel;
    std::memcpy(to + at, from + at, static_cast<std::size_t>((row.second - row.first + 1) * kPixel));
    // The restored row is marked clean, and drawn_ is emptied below, so a second CopyGrid copies
    // nothing.
    row = {grid_.width(), -1};
  }
  update(drawn_.Rect());
  drawn_ = Box{};
}

void ResponseGraph::DrawResponseCurve(std::span<const double> sums) {
  EnsureGrid();
  const int h = grid_.height();
  QPoint at;
  Box curve;
  for (std::size_t k = 0; k < sums.size(); ++k) {
    const int x = 42 + static_cast<int>(k);
    // Level 15 maps to y 16 and level -30 to h - 22; for h 250, level 0 gives 15 / 45 * 212 + 16 =
    // 86.
    const int y = static_cast<int>((15 - sums[k]) / 45 * (h - 38) + 16);
    if (k == 0)
      at = {x, y};
    else {
      // The line stays within its end points' box.
      Line(canvas_, at, {x, y}, kCurve);
      Touch(std::min(at.x(), x), std::min(at.y(), y), std::max(at.x(), x), std::max(at.y(), y), curve);
      at = {x, y};
    }
  }
  drawn_.Add(curve);
  update(curve.Rect());
}

void ResponseGraph::DrawBandMarkers(const std::array<QPoint, 6>& markers) {
  EnsureGrid();
  Box drawn;
  for (std::size_t b = 0; b < markers.size(); ++b) {
    const QPoint m = markers[b];
    FillRect(canvas_, {m.x() - 4, m.y() - 4}, {m.x() + 4, m.y() + 4}, kBandColors[b]);
    // Touch takes included corners, so the 8 by 8 half-open fill is x - 4 .. x + 3.
    Touch(m.x() - 4, m.y() - 4, m.x() + 3, m.y() + 3, drawn);
  }
  const QRgb white = QColor(Qt::white).rgb();
  for (std::size_t b = 0; b < markers.size(); ++b) {
    const QPoint m = markers[b];
    // The number goes 18 pixels above a marker with y below 117, else 4 below it; numbers come
    // after all squares, so no square covers one.
    const QPoint at(m.x() - 2, m.y() < 117 ? m.y() - 18 : m.y() + 4);
    for (const QPoint& p : NumberPixels(static_cast<int>(b) + 1)) {
      Put(canvas_, at.x() + p.x(), at.y() + p.y(), white);
      Touch(at.x() + p.x(), at.y() + p.y(), at.x() + p.x(), at.y() + p.y(), drawn);
    }
  }
  drawn_.Add(drawn);
  update(drawn.Rect());
}

const std::vector<QPoint>& ResponseGraph::NumberPixels(int number) {
  std::vector<QPoint>& pixels = numberPixels_[static_cast<std::size_t>(number - 1)];
  // Cached per number from the widget's font at first use; a later font change is not picked up.
  if (!pixels.empty()) return pixels;
  // Drawn once on a black image with the same text routine; every white pixel is the number's.
  QImage scratch(40, 40, QImage::Format_RGB32);
  scratch.fill(Qt::black);
  Text(scratch, 0, 0, QString::number(number), font(), Qt::white, nullptr);
  for (int y = 0; y < scratch.height(); ++y)
    for (int x = 0; x < scratch.width(); ++x)
      if (scratch.pixel(x, y) == QColor(Qt::white).rgb()) pixels.emplace_back(x, y);
  return pixels;
}

void ResponseGraph::paintEvent(QPaintEvent*) {
  EnsureGrid();
  QPainter p(this);
  p.drawImage(0, 0, canvas_);
}

void ResponseGraph::mousePressEvent(QMouseEvent* event) {
  // Positions are in widget coordinates; an unset callback drops the event.
  if (onPress) onPress(event->position().toPoint());
}

void ResponseGraph::mouseMoveEvent(QMouseEvent* event) {
  if (onMove) onMove(event->position().toPoint());
}

void ResponseGraph::mouseReleaseEvent(QMouseEvent*) {
  if (onRelease) onRelease();
}

}  // namespace k7310
