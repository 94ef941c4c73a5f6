#pragma once

#include <string>
#include <string_view>

#include <QByteArray>
#include <QImage>
#include <QSize>

// The program's own pictures, compiled into it (its icon, backgrounds, buttons and slider):
// no one outside chose their bytes, so they skip the judging that pictures from the network
// get (DecodePicture), and each is read by the one reader of the format its first bytes name.
// No image plugin is loaded, nor asked, to guess it: the built-in PNG reader needs none, and a
// JPEG loads the JPEG plugin alone.

// Takes the bytes for one of the program's own pictures (the program's resources do, as they
// are read). Only the same bytes count as that picture later: one from the network is never
// taken for one of them unless it is byte for byte the same.
void NoteOwnPicture(std::string_view bytes);

// Whether the bytes are one of the pictures noted as the program's own.
bool IsOwnPicture(std::string_view bytes);

// An own picture read by its format, scaled down to the limit keeping its aspect when it is
// larger, in premultiplied ARGB; null for bytes of no format known here.
QImage DecodeOwnPicture(std::string_view bytes, const QSize& limit = QSize());

// Any picture: an own one as DecodeOwnPicture reads it, any other as DecodePicture judges and
// reads it.
QImage DecodeAnyPicture(const std::string& bytes, const QSize& limit);

// The format the first bytes name ("png", "jpeg", "gif", "bmp", "ico"); empty for any other.
QByteArray PictureFormatOf(std::string_view bytes);
