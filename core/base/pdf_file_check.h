#pragma once
// A PDF file written by a writer that keeps its write errors to itself (the
// print of a page into a PDF file): whether what it left is whole, why it is
// not, and putting it in place of the older file only when it is whole. The
// writer writes into the copy of an atomic write (core/base/atomicfile.h),
// which is checked here before it replaces the file.

#include <QString>
#include <cstdint>

class TAtomicFile;

// Whether the PDF file open as `fd`, `size` bytes long, was written whole:
// it ends with its trailer, and the cross-reference table is where the
// trailer says. The PDF writer counts every byte it writes into that place,
// so a file that lost any on the way has it elsewhere, or no trailer at all.
bool PdfWrittenWhole(int fd, int64_t size);

// Why the PDF writer, which keeps its write errors to itself, left the copy
// `fd` short at `size` bytes: what the system answers to writing on at its
// end (a full disk, a quota, the file size limit), or 0 when that write goes
// through. It writes into the copy, which is then of no more use.
int WhyCutShort(int fd, int64_t size);

// Puts the PDF a writer left in the copy of `file` (open, its CopyPath
// written) in place of the file it replaces, only when it was written whole
// (what killed prints of that name left is removed when `file` opens). False, with the reason in
// `reason`, when it is not whole or cannot be put in place: the older file
// of that name stays as it was.
bool CommitPdfFile(TAtomicFile& file, QString& reason);
