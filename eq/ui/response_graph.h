// The response graph Image5: a dark grid with level and frequency labels, the summed response of one output as a red
// curve, and six coloured square markers. It paints into an image of its own, the way the program's canvas draws:
// aliased, lines up to but not including their end point, filled rectangles without their right and bottom edge. The
// grid is painted once into GridBitmap; before every redraw the pixels drawn since the last one are copied back from
// it (a drag redraws many times a second: the curve and the markers cover a small part of the 700 KB image). The
// widget repaints the changed area through update(), so repaints coalesce while a marker is dragged. Presses, moves
// and releases go to whoever drives the graph.
// The two images are made when they are first needed (the graph painted, drawn on or read), not when the window is
// built: the EQ box stays hidden until the user opens it, and the images are 700 KB each.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace k7310 {

class ResponseGraph : public QWidget {
 public:
  explicit ResponseGraph(QWidget* parent);

  // Sizes the graph and sets the insets; GridBitmap is painted for that size when it is first needed.
  void DrawGraphGrid(int width, int height);
  // Puts GridBitmap back on the graph, wiping the curve and the markers.
  void CopyGrid();
  // The red curve: sums[k] is the level (in the graph's unit) of column 42 + k.
  void DrawResponseCurve(std::span<const double> sums);
  // The six markers of one channel, with their numbers.
  void DrawBandMarkers(const std::array<QPoint, 6>& markers);

  const QImage& Canvas() const {
    EnsureGrid();
    return canvas_;
  }
  const QImage& GridBitmap() const {
    EnsureGrid();
    return grid_;
  }
  int GraphLeftInset = 0;
  int GraphRightInset = 0;

  std::function<void(QPoint)> onPress;
  std::function<void(QPoint)> onMove;
  std::function<void()> onRelease;

  // Pixel primitives of the program's canvas, on any image.
  static void Line(QImage& image, QPoint from, QPoint to, QColor colour);  // without its end point
  static void FillRect(QImage& image, QPoint topLeft, QPoint bottomRight, QColor colour);  // without right/bottom

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The white pixels of each marker number "1" .. "6", relative to the text's top-left, made once from the font.
  const std::vector<QPoint>& NumberPixels(int number);
  // Paints GridBitmap and puts it on the canvas, once after DrawGraphGrid.
  void EnsureGrid() const;
  // The box of pixels drawn on, both corners included; empty while left > right.
  struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    void Add(const Box& b) {
      left = std::min(left, b.left), top = std::min(top, b.top);
      right = std::max(right, b.right), bottom = std::max(bottom, b.bottom);
    }
    QRect Rect() const { return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom)); }
  };
  // Notes that the canvas's pixels from (x0, y0) to (x1, y1), both included, were drawn on (the part within the
  // image), and adds that part to `box`.
  void Touch(int x0, int y0, int x1, int y1, Box& box);

  std::array<std::vector<QPoint>, 6> numberPixels_;
  QSize gridSize_;
  // Made on first use; the graph's look does not depend on when.
  mutable bool gridDue_ = false;
  mutable QImage grid_;
  mutable QImage canvas_;
  // Per canvas row, the first and last column drawn on since the canvas last equalled the grid (first > last: none),
  // and the bounds of them all.
  mutable std::vector<std::pair<int, int>> drawnColumns_;
  mutable Box drawn_;
};

}  // namespace k7310
