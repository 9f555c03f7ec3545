/*
 * Builds the program's objects and wires them together, with no work of its own. The constructor
 * creates the controllers in their declaration order and hands each one the window parts it
 * drives. It then links the controllers through callbacks: the connect guard, the group sender and
 * the EQ editor refill. Finally it attaches the serial link, the USB link and the port source to
 * the backend. Start brings them up in a fixed order, and the destructor detaches the links again.
 */
#include "app/controller_app.h"

#include "app/form1.h"
#include "app/form_disconnected.h"

namespace k7310 {

// Members are built in declaration order, so backend and busy exist before every controller that
// takes them; the lambdas capturing this read eq and view only when called, after construction.
ControllerApp::ControllerApp(TForm1& form, TForm_Disconnected& warning, Dialogs& dialogs, QStringList extraPorts)
    : busy(backend.Runner(), form.StatusBar1),
      connection(form, warning, dialogs, backend, busy),
      view(form, backend),
      usbView(form, dialogs, usb),
      search(backend,
             {form.GroupBox3->Button8, form.GroupBox3->Button9, form.ID1, form.N14, form.RzGroupBox3,
              form.RzGroupBox2},
             form.regions, form.Panels, busy, [&form, &warning] { warning.ShowCentredOn(&form); }, &form),
      deviceId(backend,
               {form.GroupBox2, form.GroupBox3, form.GroupBox2->RzComboBox6, form.GroupBox2->RzLabel10,
                form.GroupBox2->RzEdit2, form.GroupBox2->Button1, form.GroupBox2->RzButton8,
                form.GroupBox2->Button3, form.GroupBox2->Image15},
               dialogs, form.Panels, busy, [&form, &warning] { warning.ShowCentredOn(&form); }, &form),
      deviceSettings(backend,
                     {form.GroupBox1->RzButton7, form.GroupBox1->RzButton98, form.rzgrpbx_btl,
                      form.RzGroupBox13->RzComboBox9, form.RzGroupBox8, form.RzGroupBox2},
                     dialogs, form.Panels, &form),
      eq(*form.RzGroupBox8, backend, form.Panels, &form),
      bandEditor(*form.RzGroupBox8, backend, editSnapshot, form.RzGroupBox1, form.RzGroupBox1->RzProgressBar1,
                 form.regions, busy, [this] { return eq.SelectedChannel(); }, &form),
      crossoverEditor(*form.RzGroupBox8, backend, editSnapshot, [this] { return eq.SelectedChannel(); }, &form),
      channel(backend, *form.GroupBox1, *form.RzGroupBox7, *form.RzGroupBox6, form.Panels, editSnapshot,
              [this] { return view.ApplyingModel; }, &form),
      gain(backend, *form.RzGroupBox5, form.Panels, editSnapshot,
           {form.FaderBackBitmap, form.FaderKnobBitmap, form.FaderKnobHotBitmap}, &form),
      presets(backend,
              {form.GroupBox2->RzGroupBox4, form.RzGroupBox16, form.GroupBox3->Button6, form.GroupBox3->Button7,
               form.GroupBox3->Button4, form.GroupBox3->Button5, form.RzGroupBox1, form.RzGroupBox1->RzProgressBar1,
               form.StatusBar1},
              form.regions, dialogs, form.Panels, editSnapshot, busy,
              [&form, &warning] { warning.ShowCentredOn(&form); },
              // The corner button of the initial-data box ends the connection as the connect button does.
              [this] {
                // Does nothing while already disconnected, so this button can only end a link,
                // never start one.
                if (backend.State() != ConnectionState::Disconnected) connection.Button3Click();
              },
              &form),
      document(backend,
               {&form, form.StatusPanel0, form.FileOpen1, form.FileSave1, form.FileSaveAs1, form.FileClose1,
                form.FileSend1},
               dialogs, form.Panels, form.regions, busy, &form),
      edit(form, backend, &form) {
  // A connect takes the panels from an open file: unsaved changes are saved or dropped first.
  connection.mayConnect = [this] { return document.MayLoseChanges(); };
  // A file's group goes to the unit as every file does: compared first, sent on the user's word, read back after.
  document.SetSender([this](const std::string& block, int group) { presets.SendBlockWithCompare(block, group); });
  // For channel c, fills the band editor first and then the crossover editor.
  eq.fillEditors = [this](int c) {
    bandEditor.FillEqPanel(c);
    crossoverEditor.Fill(c);
  };
  backend.SetSerialLink(&serial);
  backend.SetUsbLink(&usb);
  // The lambda keeps its own copy of extraPorts, so each listing joins the command-line paths to
  // the machine's ports.
  backend.SetPortSource([extraPorts] { return ListSerialPorts(extraPorts); });
}

// The destructor body runs before any member is destroyed, so the backend drops both link pointers
// while every member still exists.
ControllerApp::~ControllerApp() {
  backend.SetSerialLink(nullptr);
  backend.SetUsbLink(nullptr);
}

void ControllerApp::Start() {
  backend.Start();
  // The devices present now are reported before the start-up sweep looks for one.
  usb.Start();
  // Shows the port list, fills the COM menu and starts the lamp timer before the sweep is armed.
  connection.Start();
  search.Start();
}

}  // namespace k7310
