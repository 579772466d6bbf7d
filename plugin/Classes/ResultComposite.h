#pragma once
// The result as Save and Copy give it: the displayed background, then the displayed foreground
// over it (source-over, the cut-out's alpha letting the background through), each scaled to fill
// the photo's size. Any thread; no widget needed.

#include <QImage>
#include <QSize>

#include "ImageDecoder.h"

// Premultiplied RGBA of size; a null picture is left out. Null when size is empty.
QImage composeResult(const QImage& background, const QImage& foreground, QSize size);

// The composite as the encoder takes it: straight RGBA, top row first.
imageio::Image straightRgba(const QImage& composite);
