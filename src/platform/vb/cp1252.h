#pragma once
// The Windows-1252 code page of the files that the original platform wrote, byte
// for byte. The five bytes that the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) read as the control characters of the same number, so every byte
// survives a read and a write. A character that has no byte becomes '?'.
#include <QByteArray>
#include <QString>

namespace vb {

QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);

// A field of a fixed-length record: the text in Windows-1252, cut to `length`
// bytes or filled up to it with `fill`.
QByteArray ToCp1252Fixed(const QString& text, int length, char fill = ' ');

}  // namespace vb
