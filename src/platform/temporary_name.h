// The name of an output's temporary file, for both systems.
#ifndef DCR_PLATFORM_TEMPORARY_NAME_H_
#define DCR_PLATFORM_TEMPORARY_NAME_H_

#include <string>

// The output's name followed by ".dcr-tmp-" and six letters and digits,
// different at every call (lyrids.DCR.dcr-tmp-q3ZxT0); of an output whose
// own name (the folder aside) is longer than 240 bytes, its first 240 bytes
// or fewer, cut where a character starts, so that the temporary name fits
// the 255 bytes that file systems take.
// Notes:
//   1) Not secret, only unlikely to be taken: the file is created
//      exclusively, and another name is drawn when one is.
std::string temporary_name(const std::string& output_name);

#endif  // DCR_PLATFORM_TEMPORARY_NAME_H_
