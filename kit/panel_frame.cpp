/*
 * PanelFrame keeps the rows of the panel table and the one open panel (PanelKind,
 * SelectedChannel). OpenPanel closes any other open panel, records the new one, paints its button,
 * sets titles, runs onOpen and fill, places and shows the box; ClosePanel undoes this. KeepEqBox
 * is set only around the close inside OpenPanel, so a box shared by the channels stays up while
 * the channel changes. WireButtons connects every opener to OpenPanel with its kind and channel.
 */
#include "kit/panel_frame.h"

#include "kit/button_color.h"
#include "kit/ui_text.h"

namespace k7310 {

void PanelFrame::Add(PanelRow row) { rows_.push_back(std::move(row)); }

// Linear search; the first row of a kind wins, and a kind never added gives nullptr, which every
// caller treats as nothing to do.
PanelRow* PanelFrame::Row(Panel kind) {
  for (PanelRow& r : rows_)
    if (r.kind == kind) return &r;
  return nullptr;
}

void PanelFrame::SetFill(Panel kind, PanelRow::Fill fill) {
  if (PanelRow* r = Row(kind)) r->fill = std::move(fill);
}

QPushButton* PanelFrame::OpenButton(const PanelRow& row, int channel) const {
  // A sole opener is returned whatever the channel; otherwise a channel outside 0..3 has no
  // button.
  if (row.soleOpener) return row.soleOpener;
  return channel >= 0 && channel < 4 ? row.openers[static_cast<std::size_t>(channel)] : nullptr;
}

void PanelFrame::ClosePanel() {
  if (const PanelRow* row = Row(PanelKind)) {
    // The box stays visible only while KeepEqBox is set, but the button is repainted either way.
    if (!(row->sharedByChannels && KeepEqBox)) row->box->hide();
    if (QPushButton* button = OpenButton(*row, SelectedChannel)) SetButtonColor(button, kButtonNormal);
  }
  KeepEqBox = false;
  SelectedChannel = -1;
  PanelKind = Panel::kNone;
}

void PanelFrame::OpenPanel(Panel kind, int channel, QPushButton* button) {
  if (kind == Panel::kSearchResult) {
    ShowSearchResult();
    return;
  }
  PanelRow* row = Row(kind);
  if (!row) return;

  // A button of a shared box keeps it up while the previous channel's panel closes.
  if (row->sharedByChannels) KeepEqBox = true;
  // The same kind for the same channel is not closed, so the steps below refill and re-place it.
  if (PanelKind != kind || SelectedChannel != channel) ClosePanel();
  // Cleared again so that a later close hides the shared box.
  if (row->sharedByChannels) KeepEqBox = false;
  if (row->hidesBtl && btl_) btl_->hide();

  PanelKind = kind;
  SelectedChannel = channel;
  if (button) SetButtonColor(button, kButtonOpen);

  // Titles are set only for a channel 0..3; a channel of -1 leaves them as they are.
  if (channel >= 0 && channel < 4)
    for (const auto& [label, texts] : row->titles)
      if (!(*texts)[static_cast<std::size_t>(channel)].empty()) label->setText(Ui((*texts)[static_cast<std::size_t>(channel)]));
  if (row->onOpen) row->onOpen();
  if (row->fill) row->fill(channel);

  QWidget* panel = row->box;
  // The button's coordinates are taken in the strip's frame, so the strip's position is added;
  // without a button or a strip the box keeps its last position.
  if (row->place == PanelRow::Place::BesideButton) {
    // Just below and right of the pressed button.
    if (button && strip_)
      panel->move(strip_->x() + button->x() + button->width(), strip_->y() + button->y() + button->height());
  } else {
    panel->move(kAreaX, kAreaY);
  }
  panel->show();
  panel->raise();
}

void PanelFrame::ShowSearchResult() {
  PanelRow* row = Row(Panel::kSearchResult);
  if (!row) return;
  // A search result box already open is shown and raised again without closing.
  if (PanelKind != Panel::kSearchResult) ClosePanel();
  PanelKind = Panel::kSearchResult;
  row->box->move(kAreaX, kAreaY);
  row->box->show();
  row->box->raise();
}

void PanelFrame::CornerClose() {
  // Cleared first so that even a box shared by the channels is hidden.
  KeepEqBox = false;
  ClosePanel();
}

void PanelFrame::WireButtons(const std::vector<QAbstractButton*>& cornerCloseButtons) {
  for (const PanelRow& row : rows_) {
    const Panel kind = row.kind;
    auto wire = [this, kind](QPushButton* button, int channel) {
      // With the button as the context object, the connection goes away with the button.
      QObject::connect(button, &QPushButton::clicked, button,
                       [this, button, kind, channel] { OpenPanel(kind, channel, button); });
    };
    // A sole opener always opens its panel for channel 0.
    if (row.soleOpener) wire(row.soleOpener, 0);
    for (int c = 0; c < 4; ++c)
      if (QPushButton* b = row.openers[static_cast<std::size_t>(c)]) wire(b, c);
  }
  for (QAbstractButton* corner : cornerCloseButtons)
    QObject::connect(corner, &QAbstractButton::clicked, corner, [this] { CornerClose(); });
}

}  // namespace k7310
