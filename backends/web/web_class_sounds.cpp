// SPDX-License-Identifier: GPL-3.0-or-later
// The class's own sounds on the page's side: each call below is served by quorvel_page.js.
#include "backends/web/web_class_sounds.h"

#include <emscripten.h>

#include <charconv>

namespace {

// The microphone's outcomes, as the page gives them.
constexpr int MIC_OPEN = 0, MIC_NONE = 1, MIC_REFUSED = 2, MIC_INSECURE = 3;

// clang-format off
EM_ASYNC_JS(int, web_open_microphone, (), { return await Module.page.openMicrophone(); });
// The page gets the whole heap with a byte offset, so it writes straight into the caller's buffer;
// room is the limit it must keep to, and the result is how many bytes Take may read.
EM_JS(int, web_take_capture, (std::uint8_t* out, int room), {
    return Module.page.takeCapture(HEAPU8, out, room);
});
EM_JS(void, web_close_microphone, (), { Module.page.closeMicrophone(); });
EM_JS(void, web_choose_sound_file, (), { Module.page.chooseSoundFile(); });
// A decoded file: its length in samples, or -1 when the browser could not decode it.
EM_JS(int, web_decoded_length, (int id), { return Module.page.decodedLength(id); });
EM_JS(int, web_decoded_longer, (int id), { return Module.page.decodedLonger(id) ? 1 : 0; });
// HEAPF32 is indexed in floats, so the byte address is divided by 4: address 4096 becomes index
// 1024.
EM_JS(void, web_take_decoded, (int id, float* out), { Module.page.takeDecoded(id, HEAPF32, out >> 2); });
// stringToUTF8 counts the terminating zero within room, so a long name is cut short but still ends
// properly.
EM_JS(int, web_decoded_name, (int id, char* out, int room), {
    return stringToUTF8(Module.page.decodedName(id), out, room);
});
// 0 kept in the database too, 1 only in the page's folder for now.
EM_ASYNC_JS(int, web_keep_class_sound, (const char* name, const std::uint8_t* bytes, int n), {
    return await Module.page.keepClassSound(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n));
});
// 0 the site's sound is back, 1 it could not be fetched (nothing changed).
EM_ASYNC_JS(int, web_restore_class_sound, (const char* name), {
    return await Module.page.restoreClassSound(UTF8ToString(name));
});
// clang-format on

class CWebMicrophone final : public CCaptureDevice {
public:
    // Owning the object means holding the microphone: destroying it closes the page's side.
    ~CWebMicrophone() override { web_close_microphone(); }
    // Drains what the page has ready, appending to what the caller already holds. With full
    // chunks, 10000 waiting bytes come as 4096, 4096 and 1808, and a fourth call returning 0 ends
    // the loop.
    void Take(std::vector<std::uint8_t>& into) override {
        std::uint8_t chunk[4096];
        for (int n; (n = web_take_capture(chunk, sizeof chunk)) > 0;)
            into.insert(into.end(), chunk, chunk + n);
    }
};

}  // namespace

std::unique_ptr<CCaptureDevice> OpenWebMicrophone(std::string& error) {
    // The program is suspended here until the page answers. error is written only when null is
    // returned.
    switch (web_open_microphone()) {
        case MIC_OPEN:
            return std::make_unique<CWebMicrophone>();
        case MIC_REFUSED:
            error =
                "Il microfono non è disponibile: il browser non ha il permesso di usarlo. "
                "Consentilo dal lucchetto accanto all'indirizzo e premi di nuovo Registra.";
            break;
        case MIC_INSECURE:
            error =
                "Il microfono richiede un indirizzo https: chiedi a chi cura il sito della scuola "
                "di aprire Quorvel da un indirizzo https://.";
            break;
        case MIC_NONE:
        // An outcome number not listed above is reported as a missing microphone.
        default:
            error =
                "Il microfono non è disponibile: collegane uno, controlla che il browser lo veda "
                "e premi di nuovo Registra.";
            break;
    }
    return nullptr;
}

// True says only that the picker was asked for, not that a file was chosen.
bool ChooseWebSoundFile() {
    web_choose_sound_file();
    return true;
}

bool CWebClassSounds::Decode(const std::string& path, std::vector<float>& samples, bool& longer,
                             std::string& error) {
    // from_chars leaves id at -1 when the text does not start with a number; "12" gives 12.
    int id = -1;
    std::from_chars(path.data(), path.data() + path.size(), id);
    // The name is fetched before the length is checked because the failure message quotes it.
    char name[256] = {};
    web_decoded_name(id, name, sizeof name);
    const int length = web_decoded_length(id);
    if (length < 0) {
        error = std::string("Non riesco a leggere ") + name +
                ": non è un suono che il browser sa leggere (vanno bene WAV, FLAC, Ogg, Opus, "
                "MP3).";
        return false;
    }
    // The buffer must have its full length first, since the page writes the samples directly into
    // it. On the failure path above, samples and longer stay as they were.
    samples.resize(static_cast<std::size_t>(length));
    web_take_decoded(id, samples.data());
    longer = web_decoded_longer(id) != 0;
    return true;
}

bool CWebClassSounds::Keep(std::string_view base, std::span<const std::uint8_t> wav,
                           std::string& notice, std::string& error) {
    // Keep does not fail: a sound held only for this session is still a success, told through
    // notice.
    error.clear();
    // An owned string supplies the terminating zero that UTF8ToString looks for and a string_view
    // may lack.
    const std::string name = std::string(base) + ".WAV";
    notice = web_keep_class_sound(name.c_str(), wav.data(), static_cast<int>(wav.size())) == 0
                 ? ""
                 : "Non c'è spazio per salvare il suono: resterà solo fino alla chiusura della "
                   "pagina.";
    return true;
}

bool CWebClassSounds::Restore(std::string_view base, std::string& error) {
    const std::string name = std::string(base) + ".WAV";
    // Waits for the page's fetch; unlike Keep, success leaves error untouched.
    if (web_restore_class_sound(name.c_str()) != 0) {
        error =
            "Non riesco a riprendere il suono del programma dal sito: controlla la connessione "
            "e riprova. Il suono della classe resta.";
        return false;
    }
    return true;
}
