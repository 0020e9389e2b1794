// The C interface of libzarnex from Java, through JNA: encodes a document
// (XML, or JSON when its name ends in .json), prints its code, decodes the
// code, and checks the document once more with its first decimal point
// written as a decimal comma, printing each finding. It prints what the C
// example (examples/c) prints.
//
//   java -cp /usr/share/java/jna.jar ZarnexExample.java [DOCUMENT]
//
// (JDK 11 or later runs the source file as it is.) ZARNEX_LIBRARY names the
// shared library (libzarnex.so, found by the dynamic loader, by default).

import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Pointer;
import com.sun.jna.Structure;
import com.sun.jna.ptr.IntByReference;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;

public class ZarnexExample {
  /** zarnex.h: the calls used here. size_t is a Java long (64-bit systems). */
  public interface Zarnex extends Library {
    Zarnex LIB = Native.load(System.getenv().getOrDefault("ZARNEX_LIBRARY", "zarnex"),
        Zarnex.class, Map.of(Library.OPTION_STRING_ENCODING, "UTF-8"));

    int ZARNEX_FORM_JSON = 1;
    int ZARNEX_PROBLEM = 0;

    @Structure.FieldOrder({"size", "form", "strict", "with_invoice_id", "qr_format", "qr_level",
        "qr_module_size", "qr_margin"})
    class Options extends Structure {
      public long size;
      public int form;
      public int strict;
      public int with_invoice_id;
      public int qr_format;
      public int qr_level;
      public int qr_module_size;
      public int qr_margin;
    }

    @Structure.FieldOrder({"path", "line", "status", "error_name", "subject", "message", "severity"})
    class Finding extends Structure {
      public String path;
      public int line;
      public int status;
      public String error_name;
      public String subject;
      public String message;
      public int severity;
    }

    void zarnex_options_init(Options options);
    String zarnex_error_name(int status);
    Pointer zarnex_result_new();
    void zarnex_result_free(Pointer result);
    int zarnex_result_status(Pointer result);
    String zarnex_result_output(Pointer result, Pointer length);
    String zarnex_result_error(Pointer result);
    String zarnex_result_error_name(Pointer result);
    String zarnex_result_subject(Pointer result);
    String zarnex_result_invoice_id(Pointer result);
    void zarnex_result_header(Pointer result, IntByReference type, IntByReference version,
        IntByReference subKind);
    long zarnex_result_finding_count(Pointer result);
    int zarnex_result_finding(Pointer result, long index, Finding finding);
    int zarnex_encode(Pointer context, byte[] document, long length, Options options, Pointer result);
    int zarnex_decode(Pointer context, byte[] code, long length, Options options, Pointer result);
    int zarnex_check(Pointer context, byte[] document, long length, Options options, Pointer result);
  }

  /** Prints the failure a result holds, and returns its status. */
  static int report(String what, Pointer result) {
    Zarnex z = Zarnex.LIB;
    System.err.printf("%s failed: %s%n  (name %s, subject \"%s\")%n", what,
        z.zarnex_result_error(result), z.zarnex_result_error_name(result),
        z.zarnex_result_subject(result));
    return z.zarnex_result_status(result);
  }

  public static void main(String[] args) throws Exception {
    Zarnex z = Zarnex.LIB;
    String path = args.length > 0 ? args[0] : "examples/invoice.xml";
    byte[] document = Files.readAllBytes(Path.of(path));
    Zarnex.Options options = new Zarnex.Options();
    z.zarnex_options_init(options);
    if (path.endsWith(".json")) options.form = Zarnex.ZARNEX_FORM_JSON;

    // One result serves every call: each call refills it.
    Pointer result = z.zarnex_result_new();
    int exit;
    try {
      if (z.zarnex_encode(null, document, document.length, options, result) != 0) {
        System.exit(report("encode", result));
      }
      String code = z.zarnex_result_output(result, null);
      String id = z.zarnex_result_invoice_id(result);
      System.out.printf("code of %s (InvoiceID %s):%n%s%n", path, id != null ? id : "none", code);

      byte[] codeBytes = code.getBytes(StandardCharsets.US_ASCII);
      if (z.zarnex_decode(null, codeBytes, codeBytes.length, options, result) != 0) {
        System.exit(report("decode", result));
      }
      IntByReference type = new IntByReference();
      IntByReference subKind = new IntByReference();
      z.zarnex_result_header(result, type, null, subKind);
      System.out.printf("decoded (type %d, sub-kind %d):%n%s%n", type.getValue(), subKind.getValue(),
          z.zarnex_result_output(result, null));

      // The document spoiled: its first decimal point after the root
      // (between two digits) becomes a comma. A check lists every finding.
      String text = new String(document, StandardCharsets.ISO_8859_1);
      int root = Math.max(0, text.indexOf(options.form == Zarnex.ZARNEX_FORM_JSON ? "{" : "?>"));
      for (int i = Math.max(root, 1); i + 1 < document.length; ++i) {
        if (document[i] == '.' && Character.isDigit(document[i - 1]) && Character.isDigit(document[i + 1])) {
          document[i] = ',';
          break;
        }
      }
      int status = z.zarnex_check(null, document, document.length, options, result);
      long count = z.zarnex_result_finding_count(result);
      System.out.printf("check of the spoiled document: status %d (%s), %d finding%s%n", status,
          status != 0 ? z.zarnex_error_name(status) : "no problem", count, count == 1 ? "" : "s");
      Zarnex.Finding finding = new Zarnex.Finding();
      for (long i = 0; i < count; ++i) {
        if (z.zarnex_result_finding(result, i, finding) != 0) break;
        System.out.printf("  %s:%d: %s %s: %s%n", finding.path, finding.line,
            finding.severity == Zarnex.ZARNEX_PROBLEM ? "problem" : "warning", finding.error_name,
            finding.message);
      }

      // Encoding refuses what the check found, with the same status.
      int refused = z.zarnex_encode(null, document, document.length, options, result);
      System.out.printf("encoding it gives status %d: %s%n", refused, z.zarnex_result_error(result));
      exit = refused == status ? 0 : 1;
    } finally {
      z.zarnex_result_free(result);
    }
    System.exit(exit);
  }
}
