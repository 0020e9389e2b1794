/*
 * Tests read_form on well-formed bodies, comparing each part's name, media type and bytes, and on
 * each way a body is refused, matching only the start of the message. It also tests StampJob from
 * serve/stamp.h. pack_stamp_job and unpack_stamp_job must carry every option, the PDF and the
 * input through one string, and cut or out-of-range packings must be refused. read_stamp_parts
 * must take the PDF, the input and the input's form from the parts.
 */
#include "serve/multipart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/stamp.h"

namespace zarnex::serve {
namespace {

// "name=type=data" of each part, joined by "|".
std::string parts_of(std::string_view content_type, std::string_view body, std::string& error) {
  std::vector<FormPart> parts;
  // The error comes back through the out parameter, so a test can check the parts and the message
  // apart; parts read before an error still appear.
  error = read_form(content_type, body, parts);
  std::string out;
  for (const FormPart& part : parts) {
    if (!out.empty()) out.push_back('|');
    out.append(part.name).append("=").append(part.type).append("=").append(part.data);
  }
  return out;
}

TEST(Multipart, ReadsThePartsOfAForm) {
  struct Case {
    std::string_view content_type;
    std::string_view body;
    std::string_view parts;
  };
  // In the first case the code part has no Content-Type, so its type prints empty. In the second,
  // the data keeps CRLF --a CRLF because only CRLF --a b is its delimiter.
  const Case cases[] = {
      {"multipart/form-data; boundary=b",
       "--b\r\nContent-Disposition: form-data; name=\"pdf\"; filename=\"a.pdf\"\r\n"
       "Content-Type: Application/PDF\r\n\r\n%PDF\r\n--b\r\n"
       "content-disposition: form-data; name=code\r\n\r\nC0DE\r\n--b--\r\n",
       "pdf=application/pdf=%PDF|code==C0DE"},
      // A preamble, a quoted boundary with a blank, blanks after a
      // delimiter, a part whose bytes hold line ends and dashes.
      {"multipart/form-data; charset=x; boundary=\"a b\"",
       "ignored\r\n--a b  \r\nContent-Disposition: form-data; name=\"x\\\"y\"\r\n\r\n"
       "1\r\n--a\r\n\r\n--a b--",
       "x\"y==1\r\n--a\r\n"},
      // An empty part.
      {"multipart/form-data;boundary=z",
       "--z\r\nContent-Disposition: form-data; name=\"document\"\r\n\r\n\r\n--z--",
       "document=="},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(parts_of(c.content_type, c.body, error), c.parts) << c.body;
    EXPECT_EQ(error, "") << c.body;
  }
}

TEST(Multipart, RefusesWhatIsNotAForm) {
  // One well-formed part without any closing delimiter, reused to build the refused bodies.
  const std::string part = "--b\r\nContent-Disposition: form-data; name=\"pdf\"\r\n\r\nx\r\n";
  struct Case {
    std::string content_type;
    std::string body;
    std::string_view error;  // the start of the message
  };
  std::string many;
  // i runs from 0 to 16, giving 17 parts, one more than kMaxFormParts.
  for (int i = 0; i <= 16; ++i) many += part;
  // The cases, in order: no boundary, an unclosed quote, a 71-character boundary, a boundary the
  // body lacks, a close with no part, a missing close, --bx where a line end should follow,
  // headers cut short, a header line without a colon, attachment instead of form-data, too many
  // parts.
  const Case cases[] = {
      {"multipart/form-data", part + "--b--", "The Content-Type multipart/form-data needs"},
      {"multipart/form-data; boundary=\"b", part + "--b--", "The Content-Type"},
      {"multipart/form-data; boundary=" + std::string(71, 'b'), part, "The Content-Type"},
      {"multipart/form-data; boundary=c", part + "--b--", "The body holds no part: its"},
      {"multipart/form-data; boundary=b", "--b--", "The body holds no part."},
      {"multipart/form-data; boundary=b", part, "The body ends before the closing boundary"},
      {"multipart/form-data; boundary=b", part + "--bx", "The body's parts are not separated"},
      {"multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data",
       "The body ends within the headers"},
      {"multipart/form-data; boundary=b", "--b\r\nX\r\n\r\nx\r\n--b--", "A part has a header"},
      {"multipart/form-data; boundary=b", "--b\r\nContent-Disposition: attachment; name=a\r\n"
                                          "\r\nx\r\n--b--",
       "A part has no Content-Disposition"},
      {"multipart/form-data; boundary=b", many + "--b--", "The body holds more than 16 parts."},
  };
  for (const Case& c : cases) {
    std::string error;
    parts_of(c.content_type, c.body, error);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.content_type << " " << c.body;
  }
}

TEST(StampJob, TravelsToTheWorkerWhole) {
  StampJob job;
  job.options.page = kLastPage;
  job.options.auto_place = false;
  job.options.x_mm = 20.5;
  job.options.y_mm = 0.1;
  job.options.size_mm = 33.3;
  job.options.read_back = false;
  job.options.document.strict = true;
  job.options.document.form = Form::kJson;
  // 2^40 + 3 needs more than 32 bits and is odd, so the round trip checks a large size exactly.
  job.options.max_file_size = (std::size_t{1} << 40) + 3;
  job.preview = true;
  // The PDF holds a newline and a NUL byte, so the packing must carry raw bytes; the explicit
  // length keeps the NUL in the view.
  job.pdf = std::string_view("%PDF\n\0 1", 8);
  job.input = "{\"type\":\"Pay\"}\n";
  const std::string packed = pack_stamp_job(job);
  StampJob back;
  ASSERT_TRUE(unpack_stamp_job(packed, back));
  EXPECT_EQ(back.options.page, kLastPage);
  EXPECT_FALSE(back.options.auto_place);
  EXPECT_EQ(back.options.x_mm, 20.5);
  EXPECT_EQ(back.options.y_mm, 0.1);
  EXPECT_EQ(back.options.size_mm, 33.3);
  EXPECT_FALSE(back.options.read_back);
  EXPECT_TRUE(back.options.document.strict);
  EXPECT_EQ(back.options.document.form, Form::kJson);
  // input_is_code is never set on job and is expected back as false.
  EXPECT_FALSE(back.options.input_is_code);
  EXPECT_EQ(back.options.max_file_size, job.options.max_file_size);
  EXPECT_TRUE(back.preview);
  EXPECT_EQ(back.pdf, job.pdf);
  EXPECT_EQ(back.input, job.input);
  // A job cut anywhere in its first line, or with a file longer than what
  // follows, is not a job.
  for (std::size_t size = 0; size < packed.find('\n') + 1; ++size)
    EXPECT_FALSE(unpack_stamp_job(std::string_view(packed).substr(0, size), back)) << size;
  // Keeping only four bytes after the first line leaves less than the job's file, which must be
  // refused.
  EXPECT_FALSE(unpack_stamp_job(packed.substr(0, packed.find('\n') + 5), back));
  // Numbers out of their ranges.
  for (const char* first : {"1e300 ", "-2 ", "nan ", "1.5 "})
    EXPECT_FALSE(unpack_stamp_job(first + packed.substr(packed.find(' ') + 1), back)) << first;
}

TEST(StampJob, PartsGiveTheInputAndItsForm) {
  struct Case {
    std::string_view part;  // name, type and bytes of the second part
    std::string_view type;
    std::string_view data;
    bool is_code;
    Form form;
    std::string_view input;
  };
  // A given Content-Type decides the form even against the content, as JSON over <x/> and XML over
  // {. With no type, a body that starts with { after blanks is read as JSON. A code part sets
  // input_is_code and loses its blanks and line end.
  const Case cases[] = {
      {"document", "application/json", " <x/>", false, Form::kJson, " <x/>"},
      {"document", "text/xml", "{", false, Form::kXml, "{"},
      {"document", "", " \r\n{\"type\":\"Pay\"}", false, Form::kJson, " \r\n{\"type\":\"Pay\"}"},
      {"document", "application/octet-stream", "<Pay/>", false, Form::kXml, "<Pay/>"},
      {"code", "text/plain", " C0DE\r\n", true, Form::kXml, "C0DE"},
  };
  for (const Case& c : cases) {
    std::string body = "--b\r\nContent-Disposition: form-data; name=pdf\r\n\r\n%PDF\r\n--b\r\n"
                       "Content-Disposition: form-data; name=" +
                       std::string(c.part) + "\r\n";
    if (!c.type.empty()) body.append("Content-Type: ").append(c.type).append("\r\n");
    // read_form drops the CRLF that belongs to the closing delimiter, so any line end inside the
    // data reaches read_stamp_parts.
    body.append("\r\n").append(c.data).append("\r\n--b--\r\n");
    StampJob job;
    ASSERT_EQ(read_stamp_parts("multipart/form-data; boundary=b", body, job), "") << body;
    EXPECT_EQ(job.pdf, "%PDF");
    EXPECT_EQ(job.options.input_is_code, c.is_code) << body;
    EXPECT_EQ(job.options.document.form, c.form) << body;
    EXPECT_EQ(job.input, c.input) << body;
  }
}

}  // namespace
}  // namespace zarnex::serve
