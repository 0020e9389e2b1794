"""The exceptions of the zarnex package: Error and one subclass per error name."""

from typing import Dict, Optional, Type


class Error(Exception):
    """A call of the library failed.

    str(error) is the library's error text, as the command-line tool prints
    it ("ERROR_INVALID_VALUE: IBAN cannot be NULL. "). Its parts:

    name:       the error name, "ERROR_INVALID_VALUE"
    code:       the error code, the tool's exit status (4)
    subject:    the field or element the message is about ("IBAN"), or the
                whole sentence of a message that names none
    message:    the error text without its name ("IBAN cannot be NULL. ")
    invoice_id: the InvoiceID of the document when it could be read that
                far (so that a bulk run can list each failure beside it),
                else None
    """

    name: str = "ZARNEX_ERROR_UNKNOWN"
    code: int = 0

    def __init__(self, text: str, *, name: Optional[str] = None, code: Optional[int] = None,
                 subject: str = "", message: str = "",
                 invoice_id: Optional[str] = None) -> None:
        super().__init__(text)
        if name is not None:
            self.name = name
        if code is not None:
            self.code = code
        self.subject = subject
        self.message = message
        self.invoice_id = invoice_id

    def __str__(self) -> str:
        return str(self.args[0]) if self.args else ""

    def __repr__(self) -> str:
        return f"{type(self).__name__}({str(self)!r})"

    def __reduce__(self):
        # Keeps every part through pickle (a Dask worker sends its failures
        # back to the client).
        return (_rebuild, (type(self), str(self), self.name, self.code, self.subject,
                           self.message, self.invoice_id))


def _rebuild(cls, text, name, code, subject, message, invoice_id):
    return cls(text, name=name, code=code, subject=subject, message=message,
               invoice_id=invoice_id)


# Every error code of the library, by name and value; the subclasses below
# are made from it.
CODES: Dict[str, int] = {
    "ERROR_NO_MEMORY": -4,
    "ERROR_IO": -3,
    "ERROR_NULL_POINTER": -2,
    "ERROR_ILLEGAL_ARGUMENT": -1,
    "ERROR_BASE32HEX": 1,
    "ERROR_CHECKSUM": 2,
    "ERROR_COMPRESSION": 3,
    "ERROR_INVALID_VALUE": 4,
    "ERROR_BAD_FORMAT": 5,
    "ERROR_MAX_PRIORITY_REACHED": 6,
    "ERROR_SEQUENCE_LIMIT_EXCEEDED": 7,
    "ERROR_UNKNOWN_DOCUMENT": 8,
    "ERROR_XML": 9,
    "ERROR_MISSING_LOGO": 10,
    "ERROR_QR": 11,
    "ERROR_STREAM": 12,
    "ERROR_JSON": 13,
    "ERROR_SCAN": 14,
    "ERROR_PDF": 15,
}


def class_name(error_name: str) -> str:
    """The class of an error name: ERROR_INVALID_VALUE gives InvalidValueError."""
    words = error_name[len("ERROR_"):].split("_")
    special = {"XML": "Xml", "JSON": "Json", "QR": "Qr", "IO": "Io"}
    return "".join(special.get(w, w.capitalize()) for w in words) + "Error"


def _make(error_name: str, code: int) -> Type[Error]:
    doc = f"The library failed with {error_name} (code {code})."
    return type(class_name(error_name), (Error,),
                {"name": error_name, "code": code, "__doc__": doc, "__module__": "zarnex"})


BY_NAME: Dict[str, Type[Error]] = {name: _make(name, code) for name, code in CODES.items()}
BY_CODE: Dict[int, Type[Error]] = {cls.code: cls for cls in BY_NAME.values()}

# Running out of memory is a MemoryError too.
BY_NAME["ERROR_NO_MEMORY"] = type("NoMemoryError", (BY_NAME["ERROR_NO_MEMORY"], MemoryError),
                                  {"__module__": "zarnex",
                                   "__doc__": BY_NAME["ERROR_NO_MEMORY"].__doc__})
BY_CODE[-4] = BY_NAME["ERROR_NO_MEMORY"]


def _from_result(status: int, text: str, name: str, subject: str, message: str,
                 invoice_id: Optional[str]) -> Error:
    """The exception object of a failed call (used by the extension module)."""
    cls = BY_NAME.get(name) or BY_CODE.get(status) or Error
    return cls(text, name=name or cls.name, code=status, subject=subject, message=message,
               invoice_id=invoice_id)
