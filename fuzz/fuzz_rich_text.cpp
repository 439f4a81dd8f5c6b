// The rich text reader (and the plain text fallback) on any bytes: it ends, within the
// fuzzer's time and memory limits, and never fails.
#include <QByteArrayView>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RichTextReader.h"

// The signature is libFuzzer's own.
// NOLINTNEXTLINE(readability-non-const-parameter)
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Fonts need the application object; no screen is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    QTextDocument document;
    if (!salesman::ui::ReadRichText(bytes, document, Qt::AlignCenter)) {
        salesman::ui::ReadPlainText(bytes, document, Qt::AlignLeft);
    }
    // Lay the text out, as the viewer would.
    document.setTextWidth(353);
    static_cast<void>(document.size());
    return 0;
}
