// SPDX-License-Identifier: GPL-3.0-or-later
// The class-sound box on the headless backend: a recording from the microphone (the test's
// samples), stopped by Ferma or a second Alt+R or the length limit, shaped by the import stage
// and kept through the store; a dropped file; Originale; Enter only once there is something; the
// faults a class meets, each said in the box with nothing kept; and the right click that opens
// it, Control + right click and the setting that turns it off.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "editor/class_sound_box.h"
#include "editor_fixture.h"
#include "framework/program_text.h"
#include "sound_import/sound_shaping.h"

namespace {

using Box = CClassSoundBox;
constexpr std::int32_t DOG = 1;  // Cane, CANE.WAV
const CPoint DOG_ICON{62 + 33 + 16, 146 + 16};

// A store that keeps in memory and can be told to fail.
class CFakeStore final : public CClassSoundStore {
public:
    bool Decode(const std::string& path, std::vector<float>& samples, bool& longer,
                std::string& error) override {
        decoded.push_back(path);
        if (!decodable) {
            error = "Non riesco a leggere notes.txt: non è un suono";
            return false;
        }
        samples = fileSamples;
        longer = false;
        return true;
    }
    bool Keep(std::string_view base, std::span<const std::uint8_t> wav, std::string& notice,
              std::string& error) override {
        if (!writable) {
            error = "Il suono non è stato salvato: non riesco a scrivere in /srv/classe";
            return false;
        }
        kept[std::string(base)].assign(wav.begin(), wav.end());
        notice = keptOnlyForNow ? "Non c'è spazio per salvare il suono" : "";
        return true;
    }
    bool Restore(std::string_view base, std::string&) override {
        restored.push_back(std::string(base));
        return true;
    }

    std::vector<float> fileSamples;
    bool decodable = true;
    bool writable = true;
    bool keptOnlyForNow = false;
    std::vector<std::string> decoded;
    std::map<std::string, std::vector<std::uint8_t>> kept;
    std::vector<std::string> restored;
};

// A spoken-like sound as the microphone gives it: a quarter second of room noise, a second of
// a voiced tone, and room noise again.
std::vector<std::uint8_t> Phrase() {
    std::vector<std::uint8_t> bytes(2756, 128);
    for (int i = 0; i < 11025; ++i) {
        const double t = i / 11025.0;
        const double envelope = std::sin(std::numbers::pi * t);
        bytes.push_back(static_cast<std::uint8_t>(
            std::lround(128 + 80 * envelope * std::sin(2 * std::numbers::pi * 220 * t))));
    }
    bytes.insert(bytes.end(), 2756, 128);
    return bytes;
}

std::vector<std::uint8_t> Shaped(const std::vector<std::uint8_t>& recorded, bool longer = false) {
    return soundimport::MakeWavFile(soundimport::ShapeSound(soundimport::FromU8(recorded),
                                                            soundimport::SoundKind::Effect, longer)
                                        .samples);
}

class ClassSoundBoxTest : public EditorFixture {
protected:
    ClassSoundBoxTest() {
        backend.SetClassSounds(&store);
        files.AddWav("CANE.WAV", std::vector<std::uint8_t>(1000, 128));
    }

    void AltKey(char letter) { Key(static_cast<std::uint32_t>(letter), KEY_ALT); }
    void Capture() { backend.Post({.message = WM_CAPTURE}); }
    bool Says(const Box& box, const char* utf8) const {
        return box.Status().find(ProgramTextFromUtf8(utf8)) != std::string::npos;
    }

    CFakeStore store;
    std::vector<std::uint8_t> microphone;
};

TEST_F(ClassSoundBoxTest, RecordingStoppedAndUsedIsKeptAsTheImportStageMakesIt) {
    CScoreDlg& dlg = Open();
    backend.SetMicrophone(&microphone);
    const std::vector<std::uint8_t> phrase = Phrase();
    Box box(dlg, DOG);
    // Enter does nothing while there is nothing to use.
    Key(VK_RETURN);
    backend.Then([&] {
        EXPECT_EQ(backend.CapturesOpen(), 0);  // the microphone opens only for Registra
        AltKey('R');
    });
    backend.Then([&] {
        EXPECT_TRUE(box.IsRecording());
        EXPECT_EQ(backend.CapturesOpen(), 1);
        microphone = phrase;
        Capture();
    });
    backend.Then([&] { AltKey('F'); });
    backend.Then([&] {
        EXPECT_FALSE(box.IsRecording());
        EXPECT_EQ(backend.CapturesOpen(), 0);
        EXPECT_TRUE(Says(box, "Registrato: 1,0 s")) << box.Status();
        Key(VK_RETURN);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    ASSERT_EQ(store.kept.count("CANE"), 1u);
    EXPECT_EQ(store.kept["CANE"], Shaped(phrase));
}

TEST_F(ClassSoundBoxTest, ASecondAltRStopsAndTheLimitStopsByItself) {
    CScoreDlg& dlg = Open();
    backend.SetMicrophone(&microphone);
    {
        Box box(dlg, DOG);
        AltKey('R');
        backend.Then([&] {
            microphone = Phrase();
            Capture();
        });
        backend.Then([&] { AltKey('R'); });
        backend.Then([&] {
            EXPECT_FALSE(box.IsRecording());
            EXPECT_TRUE(box.HasCandidate());
            Key(VK_ESCAPE);
        });
        EXPECT_EQ(box.DoModal(), IDCANCEL);
        EXPECT_TRUE(store.kept.empty());  // Annulla keeps nothing
    }
    // Longer than an effect may be: the recording ends at the limit and the box says so.
    std::vector<std::uint8_t> long_(soundimport::MAX_EFFECT_SAMPLES + 5000);
    for (std::size_t i = 0; i < long_.size(); ++i)
        long_[i] = static_cast<std::uint8_t>(128 + std::lround(60 * std::sin(i * 0.2)));
    Box box(dlg, DOG);
    AltKey('R');
    backend.Then([&] {
        microphone = long_;
        Capture();
    });
    backend.Then([&] {
        EXPECT_FALSE(box.IsRecording());
        EXPECT_EQ(backend.CapturesOpen(), 0);
        EXPECT_TRUE(Says(box,
                         "Era più lungo di 6,0 s, quanto può durare un suono: ne ho "
                         "tenuto i primi 6,0 s."))
            << box.Status();
        AltKey('U');
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    long_.resize(soundimport::MAX_EFFECT_SAMPLES);
    EXPECT_EQ(store.kept["CANE"], Shaped(long_, true));
}

TEST_F(ClassSoundBoxTest, ADroppedFileIsOfferedAndUsed) {
    CScoreDlg& dlg = Open();
    for (int i = 0; i < 8000; ++i)
        store.fileSamples.push_back(static_cast<float>(0.4 * std::sin(i * 0.1)));
    Box box(dlg, DOG);
    // On the desktop Da un file asks for a drop.
    AltKey('D');
    backend.Then([&] {
        EXPECT_TRUE(Says(box, "Trascina qui il file")) << box.Status();
        backend.Post({.message = WM_DROPFILES, .text = "/home/maestra/cane.ogg"});
    });
    backend.Then([&] {
        EXPECT_TRUE(Says(box, "Dal file")) << box.Status();
        AltKey('U');
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(store.decoded, std::vector<std::string>{"/home/maestra/cane.ogg"});
    EXPECT_EQ(
        store.kept["CANE"],
        soundimport::MakeWavFile(
            soundimport::ShapeSound(store.fileSamples, soundimport::SoundKind::Effect).samples));
}

// Where the platform keeps Alt+D (a browser's address bar), Da un file has no Alt letter and
// Alt+D leaves it alone; with or without, Tab reaches it and Enter there presses it.
TEST_F(ClassSoundBoxTest, DaUnFileIsReachedByTabAndEnterAndByAltDWhereThePlatformLetsIt) {
    CScoreDlg& dlg = Open();
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "Alt+D kept" : "Alt+D the program's");
        backend.KeepAltKey(kept ? 'D' : 0);
        Box box(dlg, DOG);
        AltKey('D');
        backend.Then([&] {
            EXPECT_EQ(Says(box, "Trascina qui il file"), !kept) << box.Status();
            const auto& items = backend.Items();
            const auto button = std::find_if(items.begin(), items.end(), [](const auto& item) {
                return item.id == BOX_BUTTON_ITEM + Box::IDC_CS_FROM_FILE;
            });
            ASSERT_NE(button, items.end());
            EXPECT_EQ(button->name, "Da un file");
            EXPECT_EQ(button->shortcut, kept ? "" : "Alt+D");
            Key(VK_ESCAPE);
        });
        EXPECT_EQ(box.DoModal(), IDCANCEL);

        Box again(dlg, DOG);
        Key(VK_TAB);  // from Registra past the two disabled ones
        Key(VK_RETURN);
        backend.Then([&] {
            EXPECT_TRUE(Says(again, "Trascina qui il file")) << again.Status();
            Key(VK_ESCAPE);
        });
        EXPECT_EQ(again.DoModal(), IDCANCEL);
    }
}

TEST_F(ClassSoundBoxTest, WhereThereIsAPickerDaUnFileOpensIt) {
    CScoreDlg& dlg = Open();
    backend.SetFilePicker(true);
    Box box(dlg, DOG);
    AltKey('D');
    backend.Then([&] {
        EXPECT_TRUE(Says(box, "Scegli il file del suono")) << box.Status();
        Key(VK_ESCAPE);
    });
    EXPECT_EQ(box.DoModal(), IDCANCEL);
}

TEST_F(ClassSoundBoxTest, OriginaleBringsBackTheProgramsSound) {
    CScoreDlg& dlg = Open();
    Box box(dlg, DOG);
    AltKey('O');
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(store.restored, std::vector<std::string>{"CANE"});
}

TEST_F(ClassSoundBoxTest, EachFaultIsSaidAndNothingIsKept) {
    CScoreDlg& dlg = Open();
    struct Fault {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> gesture;
        const char* says;
    };
    const Fault faults[] = {
        {"no microphone", [] {}, [&] { AltKey('R'); }, "Il microfono non è disponibile"},
        {"only silence", [&] { backend.SetMicrophone(&microphone); },
         [&] {
             AltKey('R');
             backend.Then([&] {
                 microphone.assign(20000, 128);
                 Capture();
                 AltKey('F');
             });
         },
         "Non si sente niente: avvicina il microfono e riprova."},
        {"a file that is no sound", [&] { store.decodable = false; },
         [&] { backend.Post({.message = WM_DROPFILES, .text = "/tmp/notes.txt"}); },
         "non è un suono"},
        {"a folder that cannot be written",
         [&] {
             backend.SetMicrophone(&microphone);
             store.writable = false;
         },
         [&] {
             AltKey('R');
             backend.Then([&] {
                 microphone = Phrase();
                 Capture();
                 AltKey('F');
             });
             backend.Then([&] { AltKey('U'); });
         },
         "non riesco a scrivere in /srv/classe"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        store = CFakeStore{};
        backend.SetMicrophone(nullptr);
        fault.arrange();
        Box box(dlg, DOG);
        fault.gesture();
        // The box stays open with its message until the user closes it.
        backend.Then([&] {
            EXPECT_TRUE(Says(box, fault.says)) << box.Status();
            Key(VK_ESCAPE);
        });
        EXPECT_EQ(box.DoModal(), IDCANCEL);
        EXPECT_TRUE(store.kept.empty());
        EXPECT_EQ(backend.CapturesOpen(), 0);
    }
}

TEST_F(ClassSoundBoxTest, RightClickOnAnIconOpensTheBoxForIt) {
    Open();
    Post(WM_RBUTTONDOWN, DOG_ICON, MK_RBUTTON);
    Post(WM_RBUTTONUP, DOG_ICON);
    backend.Then([&] { AltKey('O'); });
    Pump();
    EXPECT_EQ(store.restored, std::vector<std::string>{"CANE"});
    EXPECT_TRUE(backend.MessageBoxes().empty());
    // The dialog under the box is whole again: the palette shows where the box lay.
    EXPECT_EQ(Shown(400, 300), Screen(400, 300));

    // Control + right click keeps the coordinates box.
    RightClick(DOG_ICON, MK_CONTROL);
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].caption, "Coordinate click");
    EXPECT_EQ(store.restored.size(), 1u);
}

TEST_F(ClassSoundBoxTest, ASoundKeptOnlyForNowIsSaidOnceTheBoxCloses) {
    Open();
    store.keptOnlyForNow = true;
    store.fileSamples.assign(6000, 0.3f);
    for (std::size_t i = 0; i < store.fileSamples.size(); i += 2)
        store.fileSamples[i] = -0.3f;
    Post(WM_RBUTTONUP, DOG_ICON);
    backend.Then([&] { backend.Post({.message = WM_DROPFILES, .text = "/tmp/campanello.wav"}); });
    backend.Then([&] { AltKey('U'); });
    Pump();
    EXPECT_EQ(store.kept.count("CANE"), 1u);
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].text,
              ProgramTextFromUtf8("Non c'è spazio per salvare il suono"));
}

// A classroom's settings turned the box off: the right click on an icon does nothing.
class ClassSoundBoxOffTest : public DialogFixture {
protected:
    ClassSoundBoxOffTest() : DialogFixture("/usr/bin/quorvel --no-suoni-classe 1") {
        backend.SetFiles(files);
        backend.SetClassSounds(&store);
    }
    CMemoryFiles files;
    CFakeStore store;
};

TEST_F(ClassSoundBoxOffTest, TheSettingTurnsTheBoxOff) {
    Start();
    Post(WM_RBUTTONUP, DOG_ICON);
    backend.Then([&] { Key('O', KEY_ALT); });
    Pump();
    EXPECT_TRUE(store.restored.empty());
    EXPECT_TRUE(backend.MessageBoxes().empty());
}

}  // namespace
