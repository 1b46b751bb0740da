#include "picture.h"

#include <QImage>
#include <QResource>
#include <charconv>
#include <string_view>

namespace tandrel::ui {
namespace {

struct PamHeader {
    int width = 0;
    int height = 0;
    std::size_t headerSize = 0;
};

// The header as ImageMagick writes it: "P7", then one "KEY value" per line up to "ENDHDR".
bool readPamHeader(std::string_view file, PamHeader& header)
{
    constexpr std::string_view magic = "P7\n";
    if (!file.starts_with(magic))
        return false;
    std::size_t at = magic.size();
    int depth = 0, maxval = 0;
    std::string_view tupleType;
    for (;;) {
        const std::size_t end = file.find('\n', at);
        if (end == std::string_view::npos)
            return false;
        const std::string_view line = file.substr(at, end - at);
        at = end + 1;
        if (line == "ENDHDR")
            break;
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        auto number = [&](int& out) {
            const auto [next, error] =
                std::from_chars(value.data(), value.data() + value.size(), out);
            return error == std::errc() && next == value.data() + value.size();
        };
        int* const field = key == "WIDTH" ? &header.width
            : key == "HEIGHT"             ? &header.height
            : key == "DEPTH"              ? &depth
            : key == "MAXVAL"             ? &maxval
                                          : nullptr;
        if (field && !number(*field))
            return false;
        if (key == "TUPLTYPE")
            tupleType = value;
    }
    // Large enough for any picture of the window, small enough that no size below overflows.
    constexpr int kMaxSide = 8192;
    header.headerSize = at;
    return depth == 4 && maxval == 255 && tupleType == "RGB_ALPHA" && header.width > 0
        && header.width <= kMaxSide && header.height > 0 && header.height <= kMaxSide;
}

} // namespace

QPixmap builtInPicture(const QString& resource, qreal devicePixelRatio)
{
    const QResource file(resource);
    if (!file.isValid() || file.compressionAlgorithm() != QResource::NoCompression)
        return {};
    const std::string_view bytes(
        reinterpret_cast<const char*>(file.data()), static_cast<std::size_t>(file.size()));
    PamHeader header;
    if (!readPamHeader(bytes, header))
        return {};
    const auto rowBytes = static_cast<std::size_t>(header.width) * 4;
    if (bytes.size() - header.headerSize < rowBytes * static_cast<std::size_t>(header.height))
        return {};
    // Read in place; the pixmap makes its own copy in the form the screen draws from.
    const QImage image(reinterpret_cast<const uchar*>(bytes.data() + header.headerSize),
        header.width, header.height, static_cast<qsizetype>(rowBytes), QImage::Format_RGBA8888);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace tandrel::ui
