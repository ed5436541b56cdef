#pragma once
// The project file (.alw): one little-endian binary file that holds the whole
// project, the photos included. Layout (fields back to back):
//
//   magic        the 21 UTF-16 units of "albumora_project_file", no count
//   version      Int32; 8 is written, 0..8 are read, newer files are refused
//   preview      JPEG block (Int64 count + bytes), version >= 4
//   P, G         Int32 numbers of person and graphic records
//   offsets      P + G Int64 file offsets of the person, then graphic records
//   page         name, template, three default frames (strings), orientation
//                (byte), DPI, print DPI, background style and colour (Int32),
//                background JPEG block, paper, page width and height (Int32),
//                default text style, four background corrections (Int32),
//                six frame sizes (Double; version 0: six 4-byte fields)
//   texts        Int32 T, then T text records
//   persons      P person records
//   graphics     G graphic records
//   one-for-all  angle, scale, index, opacity, text style (version >= 6),
//                caption centre (version >= 7), caption angle and arc (>= 8)
//
// Strings are an Int32 count of UTF-16 units and the units (a count <= 0 is
// empty). The records themselves are written and read by the items
// (core/document/item_records.h and the item classes).

#include <QByteArray>
#include <QString>
#include <cstdint>

inline const QString kProjectMagic = QStringLiteral("albumora_project_file");
inline constexpr int kProjectMagicBytes = 42;
inline constexpr int32_t kProjectVersion = 8;

// Sane limits for the numbers a project file holds; far beyond any real page.
inline constexpr int32_t kMaxProjectPersons = 100000;
inline constexpr int32_t kMaxProjectGraphs = 100000;
inline constexpr int32_t kMaxProjectTexts = 100000;
inline constexpr int kMinProjectDPI = 10;
inline constexpr int kMaxProjectDPI = 4800;
inline constexpr int kMaxPageMm = 5000;
inline constexpr int64_t kMaxPreviewBytes = int64_t(64) * 1024 * 1024;

// True when the bytes begin with the project magic.
bool HasProjectMagic(const QByteArray& bytes);
bool HasProjectMagic(const char* data, int64_t size);
