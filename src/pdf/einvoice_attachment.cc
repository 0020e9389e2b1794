// zarnex::einvoice_attachment and read_einvoice_pdf: the EN 16931 invoice
// that a hybrid PDF file carries as an attached file, found with qpdf.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/bounded_pipeline.h"
#include "pdf/pdf_file.h"
#include "zarnex/einvoice.hpp"
#include "zarnex/pdf.hpp"

namespace zarnex {
namespace {

// The names hybrid invoices give their XML.
constexpr std::array<std::string_view, 4> kNames = {"factur-x.xml", "zugferd-invoice.xml",
                                                    "xrechnung.xml", "ZUGFeRD-invoice.xml"};
// The root elements of the invoices read (zarnex/einvoice.hpp).
constexpr std::array<std::string_view, 4> kRoots = {"Invoice", "CreditNote",
                                                    "CrossIndustryInvoice", "CrossIndustryDocument"};

constexpr char kNone[] =
    "The PDF file carries no e-invoice: no attached file related to it by /AF or named "
    "factur-x.xml, zugferd-invoice.xml, xrechnung.xml or ZUGFeRD-invoice.xml holds an "
    "Invoice, CreditNote, CrossIndustryInvoice or CrossIndustryDocument.";

// The local name of the root element of an XML text: the first element
// after the declaration, comments and processing instructions; "" when
// there is none.
std::string_view root_name(std::string_view xml) {
  std::size_t at = 0;
  while ((at = xml.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = xml.substr(at + 1);
    if (rest.substr(0, 3) == "!--") {
      const std::size_t end = xml.find("-->", at);
      if (end == std::string_view::npos) return {};
      at = end + 3;
    } else if (rest.substr(0, 1) == "?" || rest.substr(0, 1) == "!") {
      at += 2;
    } else {
      std::string_view name = rest.substr(0, rest.find_first_of(" \t\r\n/>"));
      if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
      return name;
    }
  }
  return {};
}

// One attached file that may be the invoice.
struct Candidate {
  QPDFFileSpecObjectHelper attached;
  std::string name;
};

// The file names of an attached file, the one that shows first.
std::string name_of(QPDFFileSpecObjectHelper& attached) {
  std::string name = attached.getFilename();
  for (const auto& [key, value] : attached.getFilenames()) {
    if (std::find(kNames.begin(), kNames.end(), value) != kNames.end()) return value;
  }
  return name;
}

// The attached files to look at, in this order: those the document relates
// to itself by /AF, then those of the known names in the embedded files.
std::vector<Candidate> candidates(QPDF& doc) {
  std::vector<Candidate> found;
  QPDFObjectHandle related = doc.getRoot().getKey("/AF");
  if (related.isArray()) {
    for (int i = 0; i < related.getArrayNItems(); ++i) {
      QPDFObjectHandle item = related.getArrayItem(i);
      if (!item.isDictionary() || !item.getKey("/EF").isDictionary()) continue;
      QPDFFileSpecObjectHelper attached(item);
      std::string name = name_of(attached);
      found.push_back({attached, std::move(name)});
    }
  }
  QPDFEmbeddedFileDocumentHelper embedded(doc);
  for (auto& [key, attached] : embedded.getEmbeddedFiles()) {
    std::string name = name_of(*attached);
    if (std::find(kNames.begin(), kNames.end(), name) == kNames.end() &&
        std::find(kNames.begin(), kNames.end(), key) == kNames.end())
      continue;
    found.push_back({*attached, std::move(name)});
  }
  return found;
}

Result attachment(std::string_view pdf, std::size_t max_file_size, std::size_t max_xml) {
  if (std::optional<Result> refused = pdf::refused_file(pdf, max_file_size))
    return std::move(*refused);
  QPDF doc;
  if (std::optional<Result> refused = pdf::open_input(doc, pdf)) return std::move(*refused);
  for (Candidate& candidate : candidates(doc)) {
    QPDFObjectHandle stream = candidate.attached.getEmbeddedFileStream();
    if (!stream.isStream()) continue;
    content::BoundedPipeline bounded(max_xml);
    try {
      stream.pipeStreamData(&bounded, 0, qpdf_dl_all);
    } catch (const std::exception&) {
      if (!bounded.over()) throw;
    }
    if (bounded.over()) {
      return pdf::pdf_failure("The attached file '" + escaped_text(candidate.name) +
                              "' is longer than the " + std::to_string(max_xml) +
                              " bytes that are read.");
    }
    const std::string_view root = root_name(bounded.data());
    if (std::find(kRoots.begin(), kRoots.end(), root) == kRoots.end()) continue;
    Result result;
    result.output = std::move(bounded.data());
    return result;
  }
  return pdf::pdf_failure(kNone);
}

}  // namespace

Result einvoice_attachment(std::string_view pdf, std::size_t max_file_size,
                           std::size_t max_xml) {
  return pdf::guarded([&] { return attachment(pdf, max_file_size, max_xml); });
}

Result read_einvoice_pdf(std::string_view pdf, const EInvoiceOptions& options) {
  Result xml = einvoice_attachment(pdf);
  if (!xml) return xml;
  return read_einvoice(xml.output, options);
}

}  // namespace zarnex
