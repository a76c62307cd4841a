// An animated GIF built in memory with giflib: one palette holding the frames' colours exactly (no
// dithering), each frame after the first only the rectangle that changed, its unchanged pixels
// transparent, looping forever.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <unordered_map>
#include <vector>

struct GifFileType;

class TGifAnimation {
public:
    /// Most colours a palette can hold beside the transparent index.
    static constexpr int kMaxColors = 255;

    /// Frames of Size whose pixels are among Colors (alpha ignored), each shown DelayCentiseconds.
    /// Throws std::runtime_error for more than kMaxColors distinct colours or a size GIF can't hold.
    TGifAnimation(QSize Size, const std::vector<QRgb>& Colors, int DelayCentiseconds);
    ~TGifAnimation();
    TGifAnimation(const TGifAnimation&) = delete;
    TGifAnimation& operator=(const TGifAnimation&) = delete;

    /// Appends a frame of the animation's size. Throws std::runtime_error for a pixel whose colour is not
    /// in the palette.
    void AddFrame(const QImage& Frame);
    /// Ends the file and gives its bytes; no frame can follow.
    QByteArray Finish();

private:
    int index(QRgb Color);
    void check(int Result);

    QSize Size_;
    int Delay_;
    GifFileType* File_ = nullptr;
    QByteArray Bytes_;
    std::unordered_map<QRgb, int> Index_;
    int Transparent_ = 0;
    QRgb CachedColor_ = 0;
    int CachedIndex_ = -1;
    QImage Previous_;
    std::vector<unsigned char> Line_;
};
