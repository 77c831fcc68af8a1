#include "catalogue/catalogue_reader.h"

namespace {

using AnyReader = std::variant<GmnReader, CamsReader, MdcReader, JplReader>;

AnyReader make_reader(CatalogueFormat format, const MdcChoice& choice) {
  switch (format) {
    case CatalogueFormat::Gmn:
      return GmnReader();
    case CatalogueFormat::Cams:
      return CamsReader();
    case CatalogueFormat::Mdc:
      return MdcReader(choice);
    case CatalogueFormat::Jpl:
      return JplReader(choice.year);
  }
  return GmnReader();
}

}  // namespace

std::optional<CatalogueFormat> catalogue_format(std::string_view name) {
  if (name == "gmn") return CatalogueFormat::Gmn;
  if (name == "cams") return CatalogueFormat::Cams;
  if (name == "mdc") return CatalogueFormat::Mdc;
  if (name == "jpl") return CatalogueFormat::Jpl;
  return std::nullopt;
}

CatalogueReader::CatalogueReader(CatalogueFormat format,
                                 const MdcChoice& choice)
    : reader_(make_reader(format, choice)) {}

void CatalogueReader::feed(std::string_view line, long line_number,
                           std::vector<ReadOutcome>* out) {
  std::visit([&](auto& reader) { reader.feed(line, line_number, out); },
             reader_);
}

void CatalogueReader::finish(std::vector<ReadOutcome>* out) {
  if (auto* mdc = std::get_if<MdcReader>(&reader_)) mdc->finish(out);
}

bool CatalogueReader::recognised() const {
  return std::visit([](const auto& reader) { return reader.recognised(); },
                    reader_);
}
