// Getting a page: an http/https address through the HTTP client, a file: URL or a local path
// from the disk; the body turned into a document, or a sentence that tells the user what went
// wrong.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "navelo/document.h"
#include "navelo/forms.h"
#include "navelo/pdf_pages.h"
#include "net/http.h"

namespace navelo {

struct PageResult {
  bool ok = false;
  Document document;
  std::string failure;        // Portuguese, Windows-1252, when not ok
  std::string cause;          // the technical cause of the failure, for the log
  bool notText = false;       // a document of another kind: the desktop may open it
  std::string address;        // the address that answered (after redirects), fragment removed
  std::string lockedPdf;      // a PDF that asks for its password: its bytes (UnlockPdf opens it)
  // A long or scanned PDF whose later pages are still being read (pdf_pages.h): the document
  // holds the first ones, the others are taken as they come.
  std::shared_ptr<PdfPages> morePages;
};

// A page that could not be had: the sentence to say, the address asked for, and the cause
// for the log.
PageResult Failure(std::string text, const std::string& address, std::string cause);

// Local pages larger than this are refused like an HTTP body over the cap.
constexpr std::size_t kMaxPageBytes = net::kHttpDefaultMaxBody;
// PDFs are bigger by nature (a scanned one is a picture a page): their own bound, from the
// network or the disk. The bytes are held in memory while the document is read.
constexpr std::size_t kMaxPdfBytes = 64u * 1024u * 1024u;

// The page at an address: http(s), a file: URL or a local path; an address without a scheme
// that is no local file is taken as https:// (then http:// when that cannot connect).
PageResult FetchPage(const std::string& address);
// The page at a web address read through the browser engine, its scripts run (engine.h),
// whatever the page and the setting; with the fetch's wait.
PageResult FetchWithEngine(const std::string& address);
// Clicks the n-th button of the engine's page that only runs a script, and reads it again.
PageResult ClickWithEngine(int button);
// Opens a locked PDF (result.lockedPdf) with a password: true when it became the page; false
// with the sentence to say in result.failure (a wrong password keeps it locked).
bool UnlockPdf(PageResult& result, const std::string& password);
// What a wait for the network does meanwhile (the reader's: a soft waiting sound, and Esc
// gives it up, the page the user was on staying); none by default.
void SetFetchWait(net::HttpWait wait);
// The answer to a form sent (a GET's address, a POST's body; a local page's own form reads its file).
PageResult FetchSubmission(const Submission& submission);

// The address without its "#fragment", and the fragment alone (without "#").
std::string WithoutFragment(std::string_view address);
std::string Fragment(std::string_view address);
// True for http:// and https:// addresses (any case).
bool IsWebAddress(std::string_view address);
// The local path a file: URL or a plain path names; empty for web and other addresses.
std::string LocalPath(std::string_view address);

// A body that arrived: a page, plain text, or the message for a document of another kind.
PageResult PageFromBody(const std::string& address, std::string_view contentType, std::string_view body);
// What the user hears when a request failed (status 0: no answer came).
std::string FailureText(net::HttpError error, long status);
// The meaning of an HTTP error status, e.g. "página não encontrada" for 404.
std::string StatusMeaning(long status);

}  // namespace navelo
