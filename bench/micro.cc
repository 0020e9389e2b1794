// Micro-benchmarks of each stage of encoding and decoding, and of the
// dependency work beside them, on generated documents. The argument picks
// the corpus: 0 mixed, 1 Pay, 2 invoices (the five sub-kinds in turn),
// 3 InvoiceItems. Each iteration handles one document of the corpus.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/number.h"
#include "bench/floor_work.h"
#include "tests/generator.h"
#include "code/envelope.h"
#include "code/field_sequence.h"
#include "error/error.h"
#include "validate/document_rules.h"
#include "xml/xml.h"

namespace zarnex::bench {
namespace {

using generated::DocumentGenerator;
using generated::Kind;
using generated::Random;

// Each corpus holds this many documents, and run() cycles through them, so a benchmark with more
// iterations than this handles each document more than once.
constexpr int kCorpusSize = 1000;
// Corpus `which` is generated from kSeed + which (corpus 2 uses seed 9), so every run gets the
// same documents; decimal_values() uses kSeed itself.
constexpr std::uint64_t kSeed = 7;

// All vectors run in parallel: entry i of each belongs to the i-th generated document, because
// make_corpus pushes one entry onto every vector per document.
struct Corpus {
  std::vector<std::string> xml;
  std::vector<DocumentPtr> documents;  // read from xml
  std::vector<std::string> codes;
  std::vector<DocumentPtr> decoded;    // validated and completed
  std::vector<std::string> payloads;   // CRC-32 and field sequence
  std::vector<std::string> streams;    // raw LZMA streams of the codes
  std::vector<std::size_t> sizes;      // payload sizes announced by the codes
};

// Turns a nonzero library status into an exception whose message names the stage and carries
// error_text(), so a failing document stops the benchmark instead of being timed.
void require(int status, const char* stage) {
  if (status != 0) throw std::runtime_error(std::string(stage) + ": " + error_text());
}

// Each document goes through reading, encoding, decoding and stream extraction before it is kept,
// so every benchmark works only on documents that pass all stages. For corpus 2 the invoice
// sub-kind follows i % 5: document 7 is a credit note.
Corpus make_corpus(int which) {
  static constexpr std::array<Kind, 5> kInvoiceKinds = {
      Kind::kInvoice, Kind::kProformaInvoice, Kind::kCreditNote,
      Kind::kDebitNote, Kind::kAdvanceInvoice};
  Corpus corpus;
  DocumentGenerator generator(kSeed + static_cast<std::uint64_t>(which));
  for (int i = 0; i < kCorpusSize; ++i) {
    switch (which) {
      case 1: corpus.xml.push_back(generator.next(Kind::kPay)); break;
      case 2: corpus.xml.push_back(generator.next(kInvoiceKinds[i % 5])); break;
      case 3: corpus.xml.push_back(generator.next(Kind::kInvoiceItems)); break;
      // Corpus 0 and any other value give the generator's mixed choice.
      default: corpus.xml.push_back(generator.next()); break;
    }
    const std::string& xml = corpus.xml.back();
    DocumentPtr document;
    require(xml::document_from_xml(xml, &document), "read XML");
    std::string code;
    require(code::encode_document(document.get(), &code), "encode");
    DocumentPtr decoded;
    require(code::decode_document(code, &decoded), "decode");
    std::size_t size = 0;
    std::string stream;
    if (!stream_of_code(code, &size, &stream)) throw std::runtime_error("no stream");
    corpus.documents.push_back(std::move(document));
    corpus.codes.push_back(std::move(code));
    corpus.decoded.push_back(std::move(decoded));
    // The payload is made again from the XML, independently of the code just encoded.
    corpus.payloads.push_back(payload_of_xml(xml));
    corpus.streams.push_back(std::move(stream));
    corpus.sizes.push_back(size);
  }
  return corpus;
}

// Each corpus is built on its first request and kept in function statics, so later benchmarks of
// the same corpus reuse it. `which` is not checked; the registrations only pass 0 to 3.
const Corpus& corpus(int which) {
  static std::array<Corpus, 4> corpora;
  static std::array<bool, 4> made{};
  if (!made[which]) {
    corpora[which] = make_corpus(which);
    made[which] = true;
  }
  return corpora[which];
}

// Runs @a work on the corpus documents in turn; @a work returns the bytes
// it handled.
template <typename Work>
void run(benchmark::State& state, Work work) {
  // The corpus is fetched before the timing loop starts, so building it on first use is not
  // counted in the timings.
  const Corpus& c = corpus(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bytes += static_cast<std::int64_t>(work(c, i));
    // Wraps back to the first document after the last.
    if (++i == c.xml.size()) i = 0;
  }
  // Items count documents handled; bytes are the sum of what each work call returned, so the byte
  // rate depends on which size each benchmark chooses to report.
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}

void BM_XmlRead(benchmark::State& state) {
  run(state, [](const Corpus& c, std::size_t i) {
    DocumentPtr document;
    require(xml::document_from_xml(c.xml[i], &document), "read XML");
    return c.xml[i].size();
  });
}

void BM_Validate(benchmark::State& state) {
  run(state, [](const Corpus& c, std::size_t i) {
    require(document_validate(c.documents[i].get()), "validate");
    // Counts the payload without its 4-byte CRC-32, that is, the field sequence that validation
    // covers.
    return c.payloads[i].size() - 4;
  });
}

void BM_WriteSequence(benchmark::State& state) {
  run(state, [](const Corpus& c, std::size_t i) {
    code::FieldSequence sequence;
    require(code::write_document(sequence, c.documents[i].get()), "write");
    const std::string text = code::join(sequence);
    // Keeps the joined text from being optimized away.
    benchmark::DoNotOptimize(text.data());
    return text.size();
  });
}

void BM_Encode(benchmark::State& state) {
  // Kept outside the lambda and cleared each time so its capacity is reused across iterations
  // rather than reallocated.
  std::string code;
  run(state, [&code](const Corpus& c, std::size_t i) {
    code.clear();
    require(code::encode_document(c.documents[i].get(), &code), "encode");
    // Reports the payload size rather than the size of the code produced.
    return c.payloads[i].size();
  });
}

void BM_Decode(benchmark::State& state) {
  run(state, [](const Corpus& c, std::size_t i) {
    DocumentPtr document;
    require(code::decode_document(c.codes[i], &document), "decode");
    return c.codes[i].size();
  });
}

void BM_XmlWrite(benchmark::State& state) {
  std::string out;
  run(state, [&out](const Corpus& c, std::size_t i) {
    out.clear();
    // Writes the decoded documents, which decoding has validated and completed, not the ones read
    // from XML.
    require(xml::document_to_xml(*c.decoded[i], &out), "write XML");
    return out.size();
  });
}

// The whole per-document work of the two bulk modes, without the line I/O.
void BM_EncodeXmlToCode(benchmark::State& state) {
  std::string code;
  run(state, [&code](const Corpus& c, std::size_t i) {
    DocumentPtr document;
    require(xml::document_from_xml(c.xml[i], &document), "read XML");
    code.clear();
    require(code::encode_document(document.get(), &code), "encode");
    return c.xml[i].size();
  });
}

void BM_DecodeCodeToXml(benchmark::State& state) {
  std::string out;
  run(state, [&out](const Corpus& c, std::size_t i) {
    DocumentPtr document;
    require(code::decode_document(c.codes[i], &document), "decode");
    out.clear();
    require(xml::document_to_xml(*document, &out), "write XML");
    return c.codes[i].size();
  });
}

// The dependencies' share of the same documents.
void BM_FloorXmlParse(benchmark::State& state) {
  run(state, [](const Corpus& c, std::size_t i) {
    if (!parse_and_free_xml(c.xml[i])) throw std::runtime_error("libxml2");
    return c.xml[i].size();
  });
}

void BM_FloorLzmaEncode(benchmark::State& state) {
  // The encoder and output buffer are made once and reused on every iteration.
  FloorEncoder encoder;
  std::vector<std::uint8_t> out;
  run(state, [&](const Corpus& c, std::size_t i) {
    if (!encoder.compress(c.payloads[i], out)) throw std::runtime_error("liblzma");
    return c.payloads[i].size();
  });
}

void BM_FloorLzmaDecode(benchmark::State& state) {
  FloorDecoder decoder;
  std::vector<std::uint8_t> out;
  run(state, [&](const Corpus& c, std::size_t i) {
    if (!decoder.decompress(c.streams[i], c.sizes[i], out))
      throw std::runtime_error("liblzma");
    // The decoder is given the payload size announced by the code, and that size is what counts as
    // bytes handled.
    return c.sizes[i];
  });
}

// Decimal values as the documents hold them: amounts in cents, rates,
// quantities and currency rates.
std::vector<double> decimal_values() {
  // 4096 values, in rotation of four kinds: amounts of up to 100000 in cents (a draw of 1234567
  // gives 12345.67), rates of 0 to 0.27, quantities with three decimals, and currency rates with
  // four.
  std::vector<double> values;
  Random random(kSeed);
  for (int i = 0; i < 4096; ++i) {
    switch (i % 4) {
      case 0: values.push_back(static_cast<double>(random.below(10000000)) / 100); break;
      case 1: values.push_back(static_cast<double>(random.below(28)) / 100); break;
      case 2: values.push_back(static_cast<double>(random.below(100000)) / 1000); break;
      default: values.push_back(static_cast<double>(random.below(4000000)) / 10000); break;
    }
  }
  return values;
}

void BM_FormatDecimal(benchmark::State& state) {
  // Made once and shared by every run of this benchmark.
  static const std::vector<double> values = decimal_values();
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = code::format_decimal(values[i]);
    benchmark::DoNotOptimize(text.data());
    if (++i == values.size()) i = 0;
  }
  // No bytes are reported here, only the number of values formatted.
  state.SetItemsProcessed(state.iterations());
}

// Names the argument "corpus" and registers each benchmark once for each of corpora 0 to 3.
#define ZARNEX_CORPORA ArgName("corpus")->DenseRange(0, 3)
BENCHMARK(BM_XmlRead)->ZARNEX_CORPORA;
BENCHMARK(BM_Validate)->ZARNEX_CORPORA;
BENCHMARK(BM_WriteSequence)->ZARNEX_CORPORA;
BENCHMARK(BM_Encode)->ZARNEX_CORPORA;
BENCHMARK(BM_Decode)->ZARNEX_CORPORA;
BENCHMARK(BM_XmlWrite)->ZARNEX_CORPORA;
BENCHMARK(BM_EncodeXmlToCode)->ZARNEX_CORPORA;
BENCHMARK(BM_DecodeCodeToXml)->ZARNEX_CORPORA;
BENCHMARK(BM_FloorXmlParse)->ZARNEX_CORPORA;
BENCHMARK(BM_FloorLzmaEncode)->ZARNEX_CORPORA;
BENCHMARK(BM_FloorLzmaDecode)->ZARNEX_CORPORA;
// Takes no corpus argument; its values come from decimal_values().
BENCHMARK(BM_FormatDecimal);

}  // namespace
}  // namespace zarnex::bench

// Supplies the program's main, which runs every registered benchmark.
BENCHMARK_MAIN();
