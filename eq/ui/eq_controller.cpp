#include "eq/ui/eq_controller.h"

#include <algorithm>
#include <span>

#include "kit/panel_frame.h"
#include "eq/ui/eq_box.h"
#include "eq/ui/response_graph.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"

namespace k7310 {
namespace {

// The marker drag's bounds, in graph pixels: every column maps into the frequency table, every row into the gains.
constexpr int kDragLeft = 97, kDragRight = 689, kDragTop = 32, kDragBottom = 198;
// A press picks a marker within this distance (exclusive) on both axes.
constexpr int kPickReach = 8;

}  // namespace

EqController::EqController(EqBox& box, DeviceBackend& backend, PanelFrame& panels, QObject* parent)
    : QObject(parent), box_(box), backend_(backend), panels_(panels) {
  ResponseGraph& graph = *box_.Image5;
  graph.onPress = [this](QPoint p) { Image5MouseDown(p); };
  graph.onMove = [this](QPoint p) { Image5MouseMove(p); };
  graph.onRelease = [this] { Image5MouseUp(); };
  panels_.SetFill(Panel::kEq, [this](int c) { Show(c); });
  // A whole group arrived or was loaded: every band and crossover is recomputed, the open panel redrawn.
  // The open panel's editors are filled again from the new values.
  connect(&backend_, &DeviceBackend::ModelApplied, this, [this] {
    RecomputeGroup(curves, backend_.Model());
    if (panels_.PanelKind != Panel::kEq) return;
    if (fillEditors) fillEditors(SelectedChannel());
    Redraw();
  });
  // A verb changed a band or a crossover (from this window or from any other client): its curve follows the model.
  connect(&backend_, &DeviceBackend::ModelChanged, this, [this](ModelChange change) {
    if (change.kind == ModelChange::EqBand) BandChanged(change.index);
    if (change.kind == ModelChange::Crossover) CrossoverChanged(change.index);
  });
}

int EqController::SelectedChannel() const { return panels_.SelectedChannel; }

void EqController::Redraw(bool withCurve) {
  ResponseGraph& graph = *box_.Image5;
  const int c = SelectedChannel();
  graph.CopyGrid();
  if (c < 0 || c >= kChannelCount) return;
  if (withCurve) {
    const ResponseArray sum = CompositeCurve(curves, c);
    graph.DrawResponseCurve(std::span<const double>(sum.data() + (kFirstResponseColumn - kResponseColumnOffset),
                                                    kLastResponseColumn - kFirstResponseColumn + 1));
  }
  std::array<QPoint, kBandsPerChannel> markers;
  for (int b = 0; b < kBandsPerChannel; ++b) {
    const MarkerPoint m = curves.BandMarker[static_cast<std::size_t>(kBandsPerChannel * c + b)];
    markers[static_cast<std::size_t>(b)] = {m.x, m.y};
  }
  graph.DrawBandMarkers(markers);
}

void EqController::BandChanged(int k) {
  if (k < 0 || k >= kBandCount) return;
  const bool computed = k7310::UpdateBand(curves, backend_.Model(), k, backend_.Model().EqType[static_cast<std::size_t>(k)]);
  if (panels_.PanelKind == Panel::kEq) Redraw(computed);
}

void EqController::CrossoverChanged(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  // Both filters from the model: the type lists may still show what an earlier group held.
  const ParameterModel& m = backend_.Model();
  ComputeHpfResponse(curves, m, channel, m.HpfType[static_cast<std::size_t>(channel)]);
  ComputeLpfResponse(curves, m, channel, m.LpfType[static_cast<std::size_t>(channel)]);
  if (panels_.PanelKind == Panel::kEq) Redraw();
}

void EqController::Show(int channel) {
  if (fillEditors) fillEditors(channel);
  Redraw();
}

void EqController::Image5MouseDown(QPoint at) {
  // The edit that had the focus commits its text first.
  box_.RzEdit94->setFocus(Qt::MouseFocusReason);
  const int c = SelectedChannel();
  if (c < 0 || c >= kChannelCount) return;
  for (int b = 0; b < kBandsPerChannel; ++b) {
    const int k = kBandsPerChannel * c + b;
    const MarkerPoint m = curves.BandMarker[static_cast<std::size_t>(k)];
    if (m.x - kPickReach < at.x() && at.x() < m.x + kPickReach && m.y - kPickReach < at.y() &&
        at.y() < m.y + kPickReach) {
      SelectedBand = k;
      // The drag is one step of the edit history, however many changes it makes.
      if (!dragging_) backend_.BeginGesture();
      dragging_ = true;
      drag_ = {m.x, m.y};
      return;
    }
  }
}

void EqController::Image5MouseMove(QPoint at) {
  if (!dragging_) return;
  const int k = SelectedBand;
  // A coordinate beyond its bound keeps its last value: the pointer's, not the marker's, which the update puts
  // where the model's value lies (a row or a column off). Read back, it would move the band on every move of a
  // pointer held still outside.
  if (kDragLeft <= at.x() && at.x() <= kDragRight) drag_.setX(at.x());
  if (kDragTop <= at.y() && at.y() <= kDragBottom) drag_.setY(at.y());
  // The marker, the curve and the band's edits follow the verb's change.
  backend_.SetEqPoint(k, std::min(GraphXToFreqIndex(drag_.x()), kMaxFreqIndex),
                      std::min(GraphYToGainIndex(drag_.y()), kMaxEqGainIndex));
}

void EqController::Image5MouseUp() {
  if (dragging_) backend_.EndGesture();
  dragging_ = false;
}

}  // namespace k7310
