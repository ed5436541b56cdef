#pragma once
// Our own writer of frame files, in every form the reader accepts. The program
// itself only reads frames (they come from the frame designer); the tests build
// their fixtures with this writer and the data generator makes the shipped
// frames with it.

#include <QByteArray>
#include <QString>

#include "core/frames/albo_frame.h"

// The preview and the mask preview stored in current-form files: both
// FramePreviewHeight high and Round(FramePreviewHeight x width / height) wide,
// started as 0x00FFFFFF; the preview is the frame picture stretched (linear),
// the mask preview a black picture whose alpha is 255 - mask, stretched (linear)
// as an opaque copy so the alpha is carried.
void MakeFramePreviews(const TAlboFrame& frame, TBitmap32& preview, TBitmap32& maskPreview);

// The current form in the given version (1..4); Info is written as UTF-8 text
// with a byte-order mark. Throws std::invalid_argument for another version.
QByteArray FrameFileBytes(const TAlboFrame& frame, int version = kFrameVersionMax);

// The old form without magic: mask, icon (24 bits) and picture (32 bits) as BMP
// file images, then the Info lines, Name and the four TextRect values as
// Windows-1251 text lines.
QByteArray LegacyFrameFileBytes(const TAlboFrame& frame);

// Writes the current form atomically. False (with a reason) when it failed.
bool WriteFrameFile(const QString& path, const TAlboFrame& frame, int version = kFrameVersionMax,
                    QString* error = nullptr);
