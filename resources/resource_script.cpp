// SPDX-License-Identifier: GPL-3.0-or-later
// The resource script: the main dialog's template and the ids of the embedded images.
#include "resources/resource_script.h"

#include "app/score_dlg.h"

namespace {

// Holds the dialog's layout and the table from ids to files as compile-time data, handed out
// through two read-only spans. SCORE_CONTROLS fills the one row of TEMPLATES, and a nonzero image
// id in a control names a bitmap that ENTRIES ties to a file. The arrays are local to this unit,
// so other code reaches them through the spans.
constexpr const char* HINT_TEXT =
    "Per collocare un effetto, CLIC sulla sua icona, poi due CLIC su una locazione della "
    "partitura. Per modificare durate e posizioni, ridimensionare e trascinare le relative "
    "locazioni. Un CLIC col pulsante destro sulla locazione per cancellare un'assegnazione";

// In dialog units; the controls are created in this order. The buttons are never shown: they
// carry the commands' ids and mnemonics.
constexpr DialogControl SCORE_CONTROLS[] = {
    {IDC_HINT_TEXT, ControlKind::StaticText, 7, 263, 150, 52, WS_VISIBLE | SS_CENTER, HINT_TEXT, 0},
    // The scene's picture is set before the first paint: none here, which would load for nothing.
    {IDC_SCENE_PICTURE, ControlKind::StaticBitmap, 198, 156, 245, 190, WS_VISIBLE, "", 0},
    {IDC_BANNER, ControlKind::StaticBitmap, 0, 0, 457, 68, WS_VISIBLE, "", IDB_BANNER},
    {IDC_PALETTE, ControlKind::StaticBitmap, 35, 89, 95, 102, WS_VISIBLE, "", IDB_PALETTE},
    {IDC_QUOTE_OPEN, ControlKind::StaticBitmap, 7, 235, 31, 26, WS_VISIBLE, "", IDB_QUOTE_OPEN},
    {IDC_QUOTE_CLOSE, ControlKind::StaticBitmap, 125, 316, 31, 26, WS_VISIBLE, "", IDB_QUOTE_CLOSE},
    {IDC_EFFECT_NAME, ControlKind::StaticText, 35, 197, 75, 9, WS_VISIBLE | SS_LEFT, "", 0},
    {IDC_EXIT, ControlKind::PushButton, 7, 354, 22, 9, 0, "&Esci", 0},
    {IDC_LISTEN, ControlKind::PushButton, 29, 355, 26, 8, 0, "&Ascolta", 0},
    {IDC_STOP, ControlKind::PushButton, 58, 354, 28, 9, 0, "&Ferma", 0},
    {IDC_RECORD, ControlKind::PushButton, 91, 354, 25, 9, 0, "&Registra", 0},
    {IDC_SCENE_LABEL, ControlKind::StaticBitmap, 201, 53, 41, 13, WS_VISIBLE, "", IDB_LABEL_SEA},
};

// A control that is moved or widened has to stay within 457 by 370: the banner, 457 wide from x 0,
// takes the full width, and the scene picture ends at 198 + 245 = 443.
constexpr DialogTemplate TEMPLATES[] = {
    {IDD_SCORE, 457, 370, "Verdana", 8, SCORE_CONTROLS},
};

// Paths are relative to resources/ and must match an embedded file's exactly, since EmbeddedFile
// gives an empty span for a path it does not find. Scene pictures and four of the labels have rows
// here though no control names them.
constexpr ResourceEntry ENTRIES[] = {
    {ResourceKind::Icon, IDR_MAINFRAME, "icon.bmp"},
    {ResourceKind::Bitmap, IDB_BANNER, "bitmaps/banner.bmp"},
    {ResourceKind::Bitmap, IDB_QUOTE_CLOSE, "bitmaps/quote_close.bmp"},
    {ResourceKind::Bitmap, IDB_QUOTE_OPEN, "bitmaps/quote_open.bmp"},
    {ResourceKind::Bitmap, IDB_PALETTE, "bitmaps/palette.bmp"},
    {ResourceKind::Bitmap, IDB_PICTURE_MARKET, "bitmaps/picture_market.bmp"},
    {ResourceKind::Bitmap, IDB_PICTURE_AIRPORT, "bitmaps/picture_airport.bmp"},
    {ResourceKind::Bitmap, IDB_PICTURE_CITY, "bitmaps/picture_city.bmp"},
    {ResourceKind::Bitmap, IDB_PICTURE_COUNTRYSIDE, "bitmaps/picture_countryside.bmp"},
    {ResourceKind::Bitmap, IDB_PICTURE_SEA, "bitmaps/picture_sea.bmp"},
    {ResourceKind::Bitmap, IDB_LABEL_SEA, "bitmaps/label_sea.bmp"},
    {ResourceKind::Bitmap, IDB_LABEL_MARKET, "bitmaps/label_market.bmp"},
    {ResourceKind::Bitmap, IDB_LABEL_AIRPORT, "bitmaps/label_airport.bmp"},
    {ResourceKind::Bitmap, IDB_LABEL_COUNTRYSIDE, "bitmaps/label_countryside.bmp"},
    {ResourceKind::Bitmap, IDB_LABEL_CITY, "bitmaps/label_city.bmp"},
    {ResourceKind::Cursor, IDC_HAND_POINT, "cursors/hand_point.cursor"},
    {ResourceKind::Cursor, IDC_HAND_GRAB, "cursors/hand_grab.cursor"},
};

}  // namespace

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this unit. The span views a static array, so it stays valid throughout and
// takes its length from the table.
const std::span<const ResourceEntry> RESOURCE_SCRIPT = ENTRIES;
const std::span<const DialogTemplate> DIALOG_TEMPLATES = TEMPLATES;
