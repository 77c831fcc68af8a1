// The readers of the catalogue formats behind one face, for the import
// command and the fuzz targets.
#ifndef DCR_CATALOGUE_CATALOGUE_READER_H_
#define DCR_CATALOGUE_CATALOGUE_READER_H_

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "catalogue/cams_reader.h"
#include "catalogue/catalogue_record.h"
#include "catalogue/gmn_reader.h"
#include "catalogue/jpl_reader.h"
#include "catalogue/mdc_reader.h"

enum class CatalogueFormat { Gmn, Cams, Mdc, Jpl };

// The format of a command-line name: "gmn", "cams", "mdc" or "jpl".
std::optional<CatalogueFormat> catalogue_format(std::string_view name);

// The reader of one file of a format; a new one for every file.
class CatalogueReader {
 public:
  // `choice` holds the year for mdc and jpl and the choice of mdc solutions.
  CatalogueReader(CatalogueFormat format, const MdcChoice& choice);

  // Takes the next line of the file (without its line end); the outcomes of
  // the records it completes are appended to *out.
  void feed(std::string_view line, long line_number,
            std::vector<ReadOutcome>* out);

  // At the end of the file: the outcomes still held back (mdc).
  void finish(std::vector<ReadOutcome>* out);

  // True once the file has shown it is of the format: the header (gmn, cams,
  // jpl) or a row of either form (mdc).
  bool recognised() const;

 private:
  std::variant<GmnReader, CamsReader, MdcReader, JplReader> reader_;
};

#endif  // DCR_CATALOGUE_CATALOGUE_READER_H_
