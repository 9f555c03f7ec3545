// Every text the program shows, keyed by the place that shows it. One table per edition; the edition is chosen
// when the program is linked (k7310_texts_en or k7310_texts_zh), so each program carries only its own texts and the
// window's libraries carry none. Texts are UTF-8. Texts that are the same in both editions are still listed here, so
// that every shown text has one home.
//
// K7310_UI_TEXTS lists every key once; it makes the fields of UiTexts and the list of TextEntries, so a key no
// edition fills is an empty entry that the text table test reports. Three kinds of key:
//   TEXT(name)              one text
//   TEXTS(name, count)      a list of texts (combo items, captions of a row of buttons)
//   TITLES(name, absent)    a panel title per ChannelIndex (0 High, 1 Mid, 2 Low, 3 Main); the channel `absent` has
//                           no such panel and may have no title (-1: every channel has one)
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#define K7310_UI_TEXTS(TEXT, TEXTS, TITLES)                                                                          \
  /* Windows, version and warning. */                                                                                \
  TEXT(MainCaption)          /* TForm1 */                                                                            \
  TEXT(VersionMessage)       /* menu "Version" */                                                                    \
  TEXT(DisconnectedCaption)  /* TForm_Disconnected */                                                                \
  TEXT(DisconnectedLabel)    /* lbl1 */                                                                              \
  TEXT(DisconnectedButton)   /* btn1 */                                                                              \
  TEXT(BtlFormCaption)       /* TForm4 */                                                                            \
                                                                                                                     \
  /* Menus. */                                                                                                       \
  TEXT(N112)  /* "File" */                                                                                           \
  TEXT(N10)   /* "Exit" */                                                                                           \
  TEXT(N6)    /* "Help" */                                                                                           \
  TEXT(N9)    /* "Version" */                                                                                        \
  TEXT(BTL1)  /* "About BTL" (hidden; the Chinese edition has no such item) */                                       \
  /* The Edit menu: Undo and Redo (the step's name follows the word), the history list and its window's title. */   \
  TEXT(EditMenu) TEXT(UndoItem) TEXT(RedoItem) TEXT(HistoryItem) TEXT(HistoryTitle)                                  \
  /* The words a step's name is made of, in this order: gain, mute, on, off, polarity, normal, inverted, delay, */    \
  /* volume, recoup, threshold, attack, release, limiter, EQ band, frequency, Q, type, high-pass, low-pass, BTL */    \
  /* mode, temperature threshold, recall group, group loaded into the unit, initial data, 0 dB, store group. */      \
  TEXTS(HistoryWords, 27)                                                                                            \
  /* Why the history ended (the status bar): a connect, the link closed, another group from the unit, a new ID, */   \
  /* a group load that did not finish. */                                                                            \
  TEXTS(HistoryEnds, 5)                                                                                              \
  /* A step that could not be undone or redone stays where it was; %1 the step, %2 why. */                          \
  TEXT(UndoFailed) TEXT(RedoFailed)                                                                                  \
  /* Menus that are never visible (same in both editions). */                                                        \
  TEXT(N1) TEXT(N2) TEXT(N111) TEXT(N3) TEXT(N201) TEXT(N4)                                                          \
  TEXT(N5) TEXT(N7) TEXT(N12) TEXT(N8)                                                                               \
  TEXT(N15) TEXT(N16)                                                                                                \
  TEXT(N11) TEXT(ID1) TEXT(N14)                                                                                      \
                                                                                                                     \
  /* Top bar. */                                                                                                     \
  TEXT(ComLabel)          /* "COM :     " */                                                                         \
  TEXT(RzLabel10)         /* "Device ID:" */                                                                         \
  TEXT(Button3Design)     /* design caption, shown while disconnected */                                             \
  TEXT(Button3Connected)  /* shown while connected */                                                                \
  TEXT(RzButton8)         /* broadcast, two lines */                                                                 \
  TEXT(RzLabel11)         /* "Set device id :" */                                                                    \
  TEXT(RzEdit2)           /* "1" */                                                                                  \
  TEXT(Button1)           /* "OK" */                                                                                 \
  TEXT(RzLabel7)          /* "Load： " */                                                                            \
  TEXT(RzLabel75)         /* "Save:" */                                                                              \
  TEXT(RzButton9)         /* "Load" */                                                                               \
  TEXT(RzButton10)        /* "Save" */                                                                               \
  TEXT(RzLabel14)         /* "The last load group:    " */                                                           \
  TEXTS(GroupPrefixes, 8) /* "Usr0:" .. "Pre7:" */                                                                   \
  TEXT(LastGroupUsr)      /* "The last load group:Usr" */                                                            \
  TEXT(LastGroupPre)      /* "The last load group:Pre" */                                                            \
  /* Why text did not enter the group name or a name cannot be stored (the status bar): a character outside the */   \
  /* edition's rule, more than 19 bytes, a byte without a character left in a changed name. */                       \
  TEXT(NameCharacterRefused) TEXT(NameTooLong) TEXT(NameUnreadable)                                                  \
                                                                                                                     \
  /* Tools column. */                                                                                                \
  TEXT(Button8) TEXT(Button9) TEXT(Button6) TEXT(Button7) TEXT(Button4) TEXT(Button5)                                \
  TEXT(RzLabel28)    /* "Temp:" */                                                                                   \
  TEXT(RzLabel29)    /* "10 °C" */                                                                                   \
  TEXT(RzLabel31)    /* "Attenuation dB :" */                                                                        \
  TEXT(RzLabel32)    /* "0 dB" */                                                                                    \
  TEXT(TempHighest)  /* status temperature at step 0: ">=70 °C" */                                                   \
  TEXT(TempLowest)   /* at the last step: "<=10 °C" */                                                               \
  TEXT(TempUnit)     /* after the degrees of the other steps: " °C" */                                               \
  TEXT(DbUnit)       /* after the attenuation: " dB" */                                                              \
                                                                                                                     \
  /* Channel strip. */                                                                                               \
  TEXT(RzLabel13)      /* " Main " */                                                                                \
  TEXT(RzLabel1)       /* " High " */                                                                                \
  TEXT(RzLabel24)      /* " Mid   " */                                                                               \
  TEXT(RzLabel25)      /* " Low " */                                                                                 \
  TEXT(RzLabel8)       /* "Volume" */                                                                                \
  TEXT(EqButton)       /* RzButton41, RzButton47, RzButton53 */                                                      \
  TEXT(LimiterButton)  /* RzButton43, RzButton49, RzButton55 */                                                      \
  TEXT(DelayButton)    /* RzButton44, RzButton50, RzButton56 */                                                      \
  TEXT(GainButton)     /* RzButton45, RzButton51, RzButton57 */                                                      \
  TEXT(MuteButton)     /* RzButton46, RzButton52, RzButton58 */                                                      \
  TEXT(PolarityPlus)   /* "+" */                                                                                     \
  TEXT(PolarityMinus)  /* "-" */                                                                                     \
  TEXT(RzButton98)     /* "recoup" */                                                                                \
  TEXT(RzButton4)      /* "Main EQ" */                                                                               \
  TEXT(RzButton5)      /* "Main delay" */                                                                            \
  TEXT(RzButton7)      /* "BTL Mode" */                                                                              \
  TEXT(RzButton7Hint)                                                                                                \
  TEXT(RzButton11)     /* "Temp set" */                                                                              \
  TEXT(VolumeMute)     /* Label1 at position 0 */                                                                    \
  TEXT(Label1)         /* design text of the volume value */                                                         \
                                                                                                                     \
  /* Status bar. */                                                                                                  \
  TEXT(StatusDesign)     /* design text of the first panel */                                                        \
  TEXT(StatusConnected)  /* followed by the port name */                                                             \
  TEXT(StatusDisconnected)                                                                                           \
  TEXT(LinkBusy)         /* shown over the panel while another long action holds the link */                         \
                                                                                                                     \
  /* Panel titles, by ChannelIndex; the Main output has no limiter and no gain panel. */                             \
  TITLES(EqTitle, -1)                                                                                                \
  TITLES(CrossoverTitle, -1)                                                                                         \
  TITLES(LimiterTitle, 3)                                                                                            \
  TITLES(DelayTitle, -1)                                                                                             \
  TITLES(GainTitle, 3)                                                                                               \
  TEXT(PanelTitleDesign)  /* "Output 1" (RzLabel2, RzLabel4, RzLabel5) */                                            \
  TEXT(RzLabel18)         /* "Output 1", the EQ box's title */                                                       \
  TEXT(RzLabel19)         /* "Output 1--EQ" */                                                                       \
                                                                                                                     \
  /* EQ box. */                                                                                                      \
  TEXT(RzLabel89) TEXT(RzLabel90) TEXT(RzLabel91) TEXT(RzLabel92)  /* column headings */                             \
  TEXT(RzLabel95) TEXT(RzLabel96)                                  /* "HPF", "LPF" */                                \
  TEXTS(BandNumbers, 6)                                            /* " 1 " .. " 6 " */                              \
  TEXT(RzButton97)                                                 /* "0 dB" */                                      \
  TEXTS(EqTypes, 3)                                                /* "PEQ", "LS", "HS" */                           \
  TEXTS(CrossoverTypes, 9)                                                                                           \
                                                                                                                     \
  /* Limiter. */                                                                                                     \
  TEXT(RzLabel15) TEXT(RzLabel16) TEXT(RzLabel17) TEXT(RzLabel21)                                                    \
  TEXTS(Thresholds, 20)                                                                                              \
  TEXTS(Attacks, 7)                                                                                                  \
  TEXTS(Releases, 7)                                                                                                 \
  TEXTS(Ratios, 7)                                                                                                   \
  /* Delay and gain formats are numbers with fixed units: kept beside the numbers in their panels. */                \
                                                                                                                     \
  /* Search. */                                                                                                      \
  TEXT(RzLabel9)           /* progress box label */                                                                  \
  TEXT(Button2)            /* "Cancel" */                                                                            \
  TEXT(RzLabel6)           /* result label, design text */                                                           \
  TEXT(SearchResultNone)   /* after a search without answers */                                                      \
  TEXT(SearchResultFound)  /* after a search with answers */                                                         \
  TEXT(SearchEntryPort)    /* "COM", before the port's name */                                                       \
  TEXT(SearchEntryDevice)  /* "--Device ID", before the ID */                                                        \
  TEXT(SearchEntryEnd)     /* " , ", after the ID */                                                                 \
                                                                                                                     \
  /* Progress box. */                                                                                                \
  TEXT(RzLabel46)                                                                                                    \
                                                                                                                     \
  /* Temperature. */                                                                                                 \
  TEXT(RzLabel33) TEXT(RzLabel34)                                                                                    \
  TEXTS(TempThresholds, 31)  /* RzComboBox9, item t = TempThreshold t */                                             \
                                                                                                                     \
  /* BTL. */                                                                                                         \
  TEXT(BtlBoxTitle)  /* "   BTL    " */                                                                              \
  TEXTS(BtlButtons, 4)                                                                                               \
                                                                                                                     \
  /* Initial data load. */                                                                                           \
  TEXT(RzLabel22) TEXT(RzLabel26) TEXT(RzLabel23) TEXT(RzEdit3) TEXT(Button10) TEXT(RzLabel27) TEXT(Button11)        \
                                                                                                                     \
  /* Messages. */                                                                                                    \
  TEXT(NoPort)                    /* "No port.": no port opens at connect */                                         \
  TEXT(PortGone)                  /* "No port.": the open port went away */                                          \
  TEXT(PleaseDisconnect)          /* broadcast switch while linked */                                                \
  TEXT(BadDeviceId)               /* "Please input 1~255 number." */                                                 \
  TEXT(BtlQuestion)               /* "Want to set BTL mode?" */                                                      \
  TEXT(NoticeTitle)               /* title of the Yes/No questions */                                                \
  TEXT(BroadcastQuestion)                                                                                            \
  TEXT(LoadPresetQuestion)                                                                                           \
  TEXT(SavedMessage)              /* "Successfully save." */                                                         \
  TEXT(FileDamaged)                                                                                                  \
  TEXT(DeviceIdChanged)           /* followed by the new ID */                                                       \
  TEXT(UsbNoBroadcast)                                                                                               \
  TEXT(BroadcastOpened)                                                                                              \
  TEXT(BroadcastOff)                                                                                                 \
  TEXT(BroadcastNoTempThreshold)  /* a threshold picked in broadcast mode is not sent */                             \
  TEXT(SourceNoResponse)          /* initial data load, way 1 */                                                     \
  /* A group file could not be written (the old file is left as it was) or read; %1 is the file, %2 the reason. */  \
  TEXT(FileWriteFailed) TEXT(FileReadFailed)                                                                         \
  /* Why a group file is damaged, on the status bar (the message box says FileDamaged): */                           \
  TEXT(DamagedLineCount)     /* %1 lines */                                                                          \
  TEXT(DamagedLength)        /* line %1 has %2 characters */                                                         \
  TEXT(DamagedJoinedLength)  /* the lines of a one-group file hold %1 characters */                                  \
  TEXT(DamagedNotHex)        /* line %1, character %2 */                                                             \
  TEXT(DamagedChecksum)      /* line %1 carries checksum %2, its bytes give %3 */                                    \
  /* The link refused an upload's frames: all groups (%1: the group it stopped at), one group. */                    \
  TEXT(UploadStoppedAt)                                                                                              \
  TEXT(UploadFailed)                                                                                                 \
  /* Compare before sending: the dialog (title, what the lines are: the active group, stored group %1, the 20 */ \
  /* stored groups; the unit holds the file already; %1 identical groups, %2 differing ones; the skip choice; */   \
  /* the buttons), a read of the unit that failed, and a send with every group identical. */                        \
  TEXT(CompareTitle) TEXT(CompareActiveIntro) TEXT(CompareStoredIntro) TEXT(CompareAllIntro)                         \
  TEXT(CompareNoChange) TEXT(CompareSummary) TEXT(CompareSkipIdentical) TEXT(CompareSend) TEXT(CompareCancel)        \
  TEXT(CompareReadFailed) TEXT(CompareNothingSent)                                                                   \
  /* The read-back after an upload or a store: verified (the status line), the differences (%1, one a line), */     \
  /* no answer. */                                                                                                   \
  TEXT(ReadBackVerified) TEXT(ReadBackDiffers) TEXT(ReadBackFailed)                                                  \
                                                                                                                     \
  /* File dialogs: proposed names and filter descriptions. */                                                        \
  TEXT(GroupFileName)        /* SaveDialog2 */                                                                       \
  TEXT(GroupFileFilter)      /* SaveDialog2, OpenDialog2 */                                                          \
  TEXT(AllGroupsFileName)    /* SaveDialog1 */                                                                       \
  TEXT(AllGroupsFileFilter)  /* SaveDialog1, OpenDialog1 */                                                          \
                                                                                                                     \
  /* A group file opened with no unit: the File menu's items, the window's title and status line while it shows, */ \
  /* the question before unsaved changes are lost, the group chooser of an all-groups file, "Send to unit". */        \
  TEXT(FileOpenItem) TEXT(FileSaveItem) TEXT(FileSaveAsItem) TEXT(FileCloseItem) TEXT(FileSendItem)                  \
  TEXT(FileTitle)        /* %1: the file's name, "*" after it while unsaved */                                       \
  TEXT(FileGroupName)    /* %1: the file's name, %2: its group 1..20 */                                              \
  TEXT(StatusFile)       /* %1: the file's path */                                                                   \
  TEXT(UnsavedTitle) TEXT(UnsavedText)  /* %1: the file's name */                                                    \
  TEXT(ChooseGroupTitle) TEXT(ChooseGroupLabel) TEXT(ChooseGroupItem)  /* %1: the file's name; the group 1..20 */    \
  TEXT(FileNeedsNoUnit)                                                                                              \
  TEXT(SendTitle) TEXT(SendLabel) TEXT(SendActive) TEXT(SendStored)  /* %1: the file's name; the group 1..20 */      \
  TEXT(SendNeedsUnit)                                                                                                \
                                                                                                                     \
  /* Hidden USB label. */                                                                                            \
  TEXT(LblUsbHid) TEXT(UsbArrived) TEXT(UsbRemoved)                                                                  \
  /* The processor on USB cannot be opened for want of permission; %1 is its device path. */                         \
  TEXT(UsbNoPermission)                                                                                              \
  /* Opened for another reason: held by another program, gone under the open, anything else. %1 is its device */     \
  /* path; %2 the system's text and, in brackets, the error number. */                                               \
  TEXT(UsbOpenBusy) TEXT(UsbOpenGone) TEXT(UsbOpenFailed)                                                            \
  /* The controller's --help; %1 is the program's name. */                                                           \
  TEXT(CommandLineHelp)                                                                                              \
                                                                                                                     \
  /* The code page of the group names on the wire, as QStringDecoder names it. */                                    \
  TEXT(GroupNameCodePage)

namespace k7310 {

inline constexpr std::size_t kTitleChannels = 4;

#define K7310_TEXT_FIELD(name) std::string name;
#define K7310_TEXTS_FIELD(name, count) std::array<std::string, count> name;
#define K7310_TITLES_FIELD(name, absent) std::array<std::string, kTitleChannels> name;

// What an edition does differently besides its texts. The defaults are the English edition's; the window reads
// these from the table of the program's edition and never names an edition itself.
struct EditionTraits {
  // The Help menu has "About BTL" (hidden). Without it the item does not exist at all.
  bool HasBtl1 = true;
  // The last-group label of the group box shows; hidden, it is still filled.
  bool ShowsLastGroup = true;
  // A connect hides the BTL box first of all.
  bool HidesBtlBoxAtConnect = false;
  // The file loads rest the status poll (and its watchdog) before their file dialog instead of only for the upload:
  // the one-group load leaves it resting after a Cancel (the readouts stand still until an action brings the poll
  // back); the all-groups load starts it again after a Cancel, as both do after "File damaged.".
  bool Button7RestsPollBeforeDialog = false;
  bool Button5RestsPollBeforeDialog = false;
  // The height of the main window's client area as it is made, before the start-up gives the window its fixed size
  // (the same in both editions, so this shows only in the window's design); the status bar, 20 pixels high, stands
  // at its bottom (850 in the English design, 808 in the Chinese one).
  int DesignClientHeight = 870;
  // The EQ box's column headings (RzLabel89 .. RzLabel92) and the crossover rows' labels (RzLabel95, RzLabel96)
  // stand centred over their columns instead of sizing themselves to their texts.
  bool CentresEqHeadings = false;
  // The save row of the group box (RzLabel75, RzComboBox11, RzEdit1, RzButton10) sits this much lower.
  int SaveRowDrop = 0;
  // Where the last-group label stands in the group box.
  int LastGroupX = 43;
  int LastGroupY = 65;
  // The face the edition's own script comes from (as the font system names it; empty: the faces the window asks
  // for have every character the edition shows).
  std::string ScriptFont;
  // The language Qt's own texts (standard buttons, file dialogs) are shown in, as QLocale names it; empty: Qt's
  // English, nothing loaded.
  std::string QtLanguage;
};

struct UiTexts {
  K7310_UI_TEXTS(K7310_TEXT_FIELD, K7310_TEXTS_FIELD, K7310_TITLES_FIELD)
  EditionTraits Traits;
};

#undef K7310_TEXT_FIELD
#undef K7310_TEXTS_FIELD
#undef K7310_TITLES_FIELD

// The table of this program's edition.
const UiTexts& Texts();

// One entry of a table: "MainCaption", "EqTypes[2]"; mayBeEmpty for the title of a channel that has no such panel.
struct TextEntry {
  std::string key;
  const std::string* value = nullptr;
  bool mayBeEmpty = false;
};

// Every entry of a table, in the order of K7310_UI_TEXTS.
std::vector<TextEntry> TextEntries(const UiTexts& table);

}  // namespace k7310
