/*
 * Encodes a sequence of images as one looping GIF in memory. The constructor numbers the palette
 * colours and writes the header, AddFrame compares each image with the one kept from the call
 * before and writes the rectangle that differs, and Finish closes the stream and returns the
 * bytes. giflib holds a pointer to the byte buffer, and its output lands there through a callback.
 * Frames go in display order, and Finish comes last.
 */
#include "render/GifAnimation.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {
// giflib's write callback: it counts as a success when the number returned equals the number asked
// for.
int appendBytes(GifFileType* File, const GifByteType* Data, int Count) {
    static_cast<QByteArray*>(File->UserData)->append(reinterpret_cast<const char*>(Data), Count);
    return Count;
}

std::runtime_error gifError(int Code) {
    const char* text = GifErrorString(Code);
    return std::runtime_error(std::string("Cannot write the GIF: ") + (text ? text : "unknown error"));
}
}  // namespace

TGifAnimation::TGifAnimation(QSize Size, const std::vector<QRgb>& Colors, int DelayCentiseconds)
    : Size_(Size), Delay_(DelayCentiseconds) {
    // A repeated colour is not inserted again and leaves the size unchanged, so indices run from 0
    // without gaps.
    for (const QRgb c : Colors) Index_.emplace(c & 0xFFFFFF, static_cast<int>(Index_.size()));
    const int count = static_cast<int>(Index_.size());
    if (count > kMaxColors)
        throw std::runtime_error("The picture uses " + std::to_string(count) + " colours; a GIF holds at most " +
                                 std::to_string(kMaxColors));
    if (Size.width() < 1 || Size.height() < 1 || Size.width() > 65535 || Size.height() > 65535)
        throw std::runtime_error("A GIF is 1 to 65535 pixels wide and high, not " + std::to_string(Size.width()) + "x" +
                                 std::to_string(Size.height()));
    // The transparent index follows the last colour, and the palette size is the smallest power of
    // two that holds both, as giflib requires. Three colours need 4 entries, so 2 bits; four
    // colours need 5, so 3 bits and 8 entries.
    Transparent_ = count;
    int bits = 1;
    while ((1 << bits) < count + 1) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map) throw std::runtime_error("Cannot make the GIF's palette");
    for (const auto& [rgb, i] : Index_)
        map->Colors[i] = {static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                          static_cast<GifByteType>(qBlue(rgb))};
    int error = 0;
    File_ = EGifOpen(&Bytes_, appendBytes, &error);
    if (!File_) {
        GifFreeMapObject(map);
        throw gifError(error);
    }
    // Must precede the screen descriptor, which writes the version stamp; the extensions below
    // belong to GIF89.
    EGifSetGifVersion(File_, true);
    const int put = EGifPutScreenDesc(File_, Size.width(), Size.height(), bits, 0, map);
    // giflib has copied the map by now; freeing it before the check keeps a throw from leaking it.
    GifFreeMapObject(map);
    check(put);
    // Loop forever: the application extension browsers know, with a loop count of 0.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(File_, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(File_, sizeof netscape, netscape));
    check(EGifPutExtensionBlock(File_, sizeof loop, loop));
    check(EGifPutExtensionTrailer(File_));
    Line_.resize(static_cast<size_t>(Size.width()));
}

TGifAnimation::~TGifAnimation() {
    if (File_) EGifCloseFile(File_, nullptr);
}

void TGifAnimation::check(int Result) {
    if (Result == GIF_OK) return;
    throw gifError(File_ ? File_->Error : 0);
}

int TGifAnimation::index(QRgb Color) {
    Color &= 0xFFFFFF;
    // Neighbouring pixels often share a colour, so the last lookup is kept. The index starts at -1
    // because the cached colour starts as black, which would otherwise match before any lookup.
    if (Color == CachedColor_ && CachedIndex_ >= 0) return CachedIndex_;
    const auto it = Index_.find(Color);
    if (it == Index_.end()) {
        char s[16];
        std::snprintf(s, sizeof s, "#%06X", static_cast<unsigned>(Color));
        throw std::runtime_error(std::string("The frame has a colour its GIF palette lacks: ") + s);
    }
    CachedColor_ = Color;
    CachedIndex_ = it->second;
    return CachedIndex_;
}

void TGifAnimation::AddFrame(const QImage& Frame) {
    if (!File_) throw std::logic_error("TGifAnimation::AddFrame after Finish");
    const QImage image = Frame.convertToFormat(QImage::Format_RGB32);
    if (image.size() != Size_) throw std::runtime_error("A frame of the wrong size");
    const int w = Size_.width(), h = Size_.height();

    // The rectangle of pixels that differ from the previous frame (all of the first frame).
    int left = 0, top = 0, right = w - 1, bottom = h - 1;
    const bool first = Previous_.isNull();
    if (!first) {
        // Starts inside out, so the first differing row sets all four sides; bottom still at -1
        // afterwards means no row differed.
        top = h, bottom = -1, left = w, right = -1;
        for (int y = 0; y < h; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(Previous_.constScanLine(y));
            if (std::memcmp(a, b, sizeof(QRgb) * static_cast<size_t>(w)) == 0) continue;
            // These scans need no bounds test, since the row is known to differ somewhere. With
            // changes at x = 3 and x = 7 they stop at l = 3 and r = 7.
            int l = 0, r = w - 1;
            while (a[l] == b[l]) ++l;
            while (a[r] == b[r]) --r;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, l);
            right = std::max(right, r);
        }
        // Nothing changed: one transparent pixel keeps the frame's time.
        if (bottom < 0) top = bottom = left = right = 0;
    }

    GraphicsControlBlock gcb{};
    // Each frame stays on the canvas, which is what lets a later frame's transparent pixels show
    // it.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = Delay_;
    gcb.TransparentColor = first ? NO_TRANSPARENT_COLOR : Transparent_;
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    // The control block applies to the image that follows it, so it goes before the descriptor.
    check(EGifPutExtension(File_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));
    const int rw = right - left + 1, rh = bottom - top + 1;
    check(EGifPutImageDesc(File_, left, top, rw, rh, false, nullptr));
    for (int y = top; y <= bottom; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* b = first ? nullptr : reinterpret_cast<const QRgb*>(Previous_.constScanLine(y));
        for (int x = left; x <= right; ++x)
            Line_[static_cast<size_t>(x - left)] =
                static_cast<unsigned char>(b && a[x] == b[x] ? Transparent_ : index(a[x]));
        check(EGifPutLine(File_, Line_.data(), rw));
    }
    Previous_ = image;
}

QByteArray TGifAnimation::Finish() {
    if (!File_) throw std::logic_error("TGifAnimation::Finish twice");
    int error = 0;
    const int closed = EGifCloseFile(File_, &error);
    // Cleared before the throw, so the destructor does not close the file a second time.
    File_ = nullptr;
    if (closed != GIF_OK) throw gifError(error);
    return Bytes_;
}
