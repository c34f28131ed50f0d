#include "app/qml_setup.h"

#include "growth/qr_image.h"
#include "keepsakes/stub_painter.h"
#include "ui/art_view.h"
#include "ui/downloads/import_picker.h"

#include <QQmlEngine>

namespace ombla {

void prepareQmlEngine(QQmlEngine& engine)
{
    // Qt 6.4 puts the module's qmldir at qrc:/Ombla; the engine does not
    // look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Artwork through the process-wide disk cache: "image://art/...".
    engine.addImageProvider(QStringLiteral("art"), new ArtImageProvider);
    engine.addImageProvider(QStringLiteral("artplaceholder"), new ArtPlaceholderProvider);
    // Invite QR codes: "image://qr/...".
    engine.addImageProvider(QStringLiteral("qr"), new QrImageProvider);
    // Ticket stubs' paper, shared by every stub alike: "image://stubpaper/...".
    engine.addImageProvider(QStringLiteral("stubpaper"), new keepsakes::StubPaperImages);
    // The import's system file dialogs are made in this engine.
    setImportPickerEngine(&engine);
}

} // namespace ombla
