// The EQ panel's controller: the response arrays and markers of every band, UpdateBand (place the marker, recompute,
// redraw), the marker drag on the graph (a move is the backend's SetEqPoint), what opening the panel draws, and the
// recompute after a whole group has been applied. The band table and the crossover editor reach it through UpdateBand
// and the redraws.
#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

#include "eq/response.h"

namespace k7310 {

class DeviceBackend;
class EqBox;
class PanelFrame;

class EqController : public QObject {
 public:
  EqController(EqBox& box, DeviceBackend& backend, PanelFrame& panels, QObject* parent);

  // The flat band being worked on.
  int SelectedBand = 0;
  // The output whose panel is open (the panel frame's SelectedChannel).
  int SelectedChannel() const;

  // Band k changed in the model: its marker is placed and its array recomputed (UpdateBand), the open graph redrawn.
  void BandChanged(int k);
  // The crossover of a channel changed: both filter arrays are recomputed from the model, the open graph redrawn.
  void CrossoverChanged(int channel);
  // Grid, the channel's curve from the stored arrays, its markers.
  void Redraw(bool withCurve = true);

  // The marker drag.
  void Image5MouseDown(QPoint at);
  void Image5MouseMove(QPoint at);
  void Image5MouseUp();
  bool Dragging() const { return dragging_; }

  // What opening the panel for channel c fills besides the graph (the band table, the crossover controls).
  std::function<void(int channel)> fillEditors;

  EqCurves curves;

 private:
  // Opening the panel: the editors filled, the graph drawn from the stored arrays (nothing is recomputed).
  void Show(int channel);

  EqBox& box_;
  DeviceBackend& backend_;
  PanelFrame& panels_;
  bool dragging_ = false;
  // The pointer's last place within the bounds during a drag.
  QPoint drag_;
};

}  // namespace k7310
