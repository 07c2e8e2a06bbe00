// The reader's form keys: going from field to field, editing, ticking, choosing, and sending.
#include <algorithm>

#include "console/console.h"
#include "console/keyboard.h"
#include "navelo/engine.h"
#include "navelo/fetch.h"
#include "navelo/forms.h"
#include "navelo/reader_internal.h"
#include "platform/log.h"
#include "speech/speak.h"
#include "ui/editor.h"
#include "ui/menu.h"

namespace navelo::internal {
namespace {

constexpr uint8_t kStatusAttr = 0x30;
constexpr uint8_t kTextAttr = 0x07;
// The most letters of a label kept in the edit prompt, before the ": " is added. The rest of the
// status row is left for typing.
constexpr int kPromptWidth = 30;

// The letters are the quick-key kinds of NextField. 'f' has no case of its own: like any letter
// not listed, it takes the default and matches every field.
bool OfKind(const Field& field, char kind) {
  switch (kind) {
    case 'e': return field.kind == FieldKind::kText || field.kind == FieldKind::kPassword || field.kind == FieldKind::kTextArea;
    case 'x': return field.kind == FieldKind::kCheckbox;
    case 'c': return field.kind == FieldKind::kSelect;
    case 'r': return field.kind == FieldKind::kRadio;
    case 'b': return field.kind == FieldKind::kButton;
    default: return true;
  }
}

const char* KindPlural(char kind) {
  switch (kind) {
    case 'e': return "campos de edi\xe7\xe3o";
    case 'x': return "caixas de sele\xe7\xe3o";
    case 'c': return "caixas de combina\xe7\xe3o";
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the "e"
    // of "es" would be read as part of the escape.
    case 'r': return "bot\xf5" "es de op\xe7\xe3o";
    case 'b': return "bot\xf5" "es";
    default: return "campos de formul\xe1rio";
  }
}

std::string OneLineText(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// A reference into the current document with no bounds check, so index must be a valid one. Once
// ArriveAt has put another page in place, the reference must not be used.
Field& FieldAt(int index) { return Reader.document.fields[static_cast<size_t>(index)]; }

// Reports a failed fetch: the log gets method, address and cause, the user hears the failure
// alone. With a secret, "/in?u=a&p=b" is logged as "/in"; an address without "?" stays whole,
// since find then gives npos.
void SaySent(const Submission& submission, const PageResult& result) {
  // A password sent with GET stands in the address: it is never shown, spoken or logged.
  const std::string where = submission.secret ? submission.url.substr(0, submission.url.find('?')) : submission.url;
  platform::LogLine("form " + submission.method + " " + where + ": " + result.failure + " (" + result.cause + ")");
  // Left unset for a secret submission, whose address could carry the password.
  if (result.notText && !submission.secret) Reader.notTextAddress = result.address;
  SayFailure(result.failure);
}

void SendForm(int form, int submitter) {
  const Submission submission = BuildSubmission(Reader.document, form, submitter);
  if (!submission.ok) {
    platform::LogLine("form not sent: " + submission.cause);
    SayFailure(submission.failure);
    return;
  }
  WriteStatus("Enviando o formul\xe1rio...");
  Say("Enviando.");
  PageResult result = FetchSubmission(submission);
  // Must come before the test of ok: giving up on the PDF's password turns the result into a
  // failure.
  UnlockIfPdf(result);
  if (!result.ok) return SaySent(submission, result);
  // The document keeps its address once it is the current page, so the query holding the password
  // is cut off before it arrives.
  if (submission.secret) result.document.address = result.address.substr(0, result.address.find('?'));
  ArriveAt(std::move(result), "");
}

void EditTextField(int index) {
  Field& field = FieldAt(index);
  // A maxLength of zero or less means the page sets no limit; a larger one than the editor can
  // take is lowered to the editor's own.
  const int maxLength = field.maxLength > 0 ? std::min(field.maxLength, ui::kMaxFieldLength) : ui::kMaxFieldLength;
  std::string text = field.text;
  // The editor works on one row, so line breaks become spaces, one for one, leaving the length
  // unchanged.
  if (field.kind == FieldKind::kTextArea) std::replace(text.begin(), text.end(), '\n', ' ');
  if (static_cast<int>(text.size()) > ui::kMaxFieldLength) {
    SayFailure("O texto deste campo \xe9 longo demais para o editor.");
    return;
  }
  std::string prompt = field.label.empty() ? FieldKindName(field) : field.label;
  if (prompt.size() > kPromptWidth) prompt.resize(kPromptWidth);
  prompt += ": ";
  WriteAt(kStatusRow, prompt, kStatusAttr);
  Say(field.kind == FieldKind::kPassword ? "Digite a senha." : "Edi\xe7\xe3o.");
  console::TextAttr = kStatusAttr;
  // Editing starts in the column after the prompt and runs to the edge: a 30-letter label makes a
  // prompt of 32, so typing begins in column 33 with ScreenCols - 32 columns left.
  const int key = ui::EditField(text, static_cast<int>(prompt.size()) + 1, kStatusRow, true,
                                console::ScreenCols - static_cast<int>(prompt.size()), maxLength,
                                field.kind == FieldKind::kPassword);
  console::TextAttr = kTextAttr;
  // Whatever ended the editing, what was typed stays (Esc too, as in a browser).
  if (field.kind != FieldKind::kTextArea || text != OneLineText(field.text)) field.text = text;
  // Set before the refresh, which keeps the current field in view, and before NextField, which
  // searches from this field's column.
  Reader.field = index;
  RefreshAfterFieldChange();
  int submitter = -1;
  if (key == code::kEnter && field.kind != FieldKind::kTextArea && SendsOnEnter(Reader.document, index, submitter)) {
    SendForm(field.form, submitter);
    return;
  }
  if (key == code::kTab) {
    NextField('f', !console::ShiftDown());
    return;
  }
  // A copy, so that clearing the label, already shown in the prompt, leaves the document's field
  // as it was.
  Field unnamed = FieldAt(index);
  unnamed.label.clear();
  Say(SpokenField(unnamed));
}

void ChooseOption(int index) {
  Field& field = FieldAt(index);
  if (field.options.empty()) {
    SayFailure("Esta caixa de combina\xe7\xe3o n\xe3o tem op\xe7\xf5" "es.");
    return;
  }
  // A disabled option is refused inside the menu, which stays open on it.
  int current = field.selected >= 0 ? field.selected + 1 : 1;
  int chosen = 0;
  for (;;) {
    for (int row = kFirstTextRow; row <= kStatusRow; ++row) WriteAt(row, "", kTextAttr);
    console::TextAttr = kTextAttr;
    ui::Menu menu = ui::MenuStart(1, kFirstTextRow, console::ScreenCols);
    for (const FieldOption& option : field.options) {
      ui::MenuAddOption(menu, "", option.disabled ? option.text + " (indispon\xedvel)" : option.text);
    }
    chosen = ui::MenuSelect(menu, current);
    if (chosen <= 0 || !field.options[static_cast<size_t>(chosen - 1)].disabled) break;
    speech::PlayBeep();
    Say("Esta op\xe7\xe3o est\xe1 indispon\xedvel.");
    speech::WaitWhileSpeechBusy();  // heard whole before the menu names the option again
    current = chosen;
  }
  Reader.field = index;
  // Leaving the menu without a choice gives 0 or less, and the earlier selection stays.
  if (chosen > 0) field.selected = chosen - 1;
  RefreshAfterFieldChange();
  if (field.selected >= 0) Say(field.options[static_cast<size_t>(field.selected)].text);
}

}  // namespace

void NextField(char kind, bool forward) {
  std::vector<Element> fields = Elements(ElementKind::kField);
  // Filtered before the search, so the index found is into this shorter list, and an empty list
  // means the page has no such field at all, not just none further on.
  std::erase_if(fields, [&](const Element& element) { return !OfKind(FieldAt(element.index), kind); });
  const int found = NextElement(fields, forward);
  if (found < 0) {
    speech::PlayBeep();
    const std::string plural = KindPlural(kind);
    Say(fields.empty() ? "Esta p\xe1gina n\xe3o tem " + plural + "."
                       : "N\xe3o h\xe1 mais " + plural + (forward ? " abaixo." : " acima."));
    return;
  }
  GoToElement(fields[static_cast<size_t>(found)]);
}

int FieldToActOn() {
  const Document& document = Reader.document;
  if (Reader.field >= 0 && document.fields[static_cast<size_t>(Reader.field)].line == Reader.line) return Reader.field;
  // Without this test an empty page would be indexed at Reader.line.
  if (document.lines.empty()) return -1;
  const Line& line = document.lines[static_cast<size_t>(Reader.line)];
  return line.fields.empty() ? -1 : line.fields.front().field;
}

bool ToggleField(int index) {
  Field& field = FieldAt(index);
  if (field.kind != FieldKind::kCheckbox && field.kind != FieldKind::kRadio) return false;
  if (field.disabled) {
    // True even though nothing changed: the key was meant for this field, and false is kept for
    // fields of another kind.
    SayFailure(SpokenField(field));
    return true;
  }
  if (field.kind == FieldKind::kCheckbox) {
    field.checked = !field.checked;
  } else {
    CheckRadio(Reader.document, index);
  }
  Reader.field = index;
  RefreshAfterFieldChange();
  Say(FieldKindName(FieldAt(index)));
  return true;
}

namespace {

// A button that only runs a script: of type "button", or one outside any form. On a page the
// engine read it is clicked there; elsewhere the reader cannot run it.
bool ScriptButton(const Field& field) {
  // A "submit" button in form 0 is not one, the same button with form -1 is. A "reset" outside a
  // form is not.
  return field.type == "button" || (field.form < 0 && field.type != "reset");
}

void ClickScriptButton(int index) {
  if (!Reader.document.fromEngine || !EngineShows(Reader.document.address)) {
    SayFailure("Este bot\xe3o precisa de JavaScript. Tecle J para ler a p\xe1gina com JavaScript.");
    return;
  }
  // Its place among the page's script buttons, as the engine counts them in its DOM.
  int button = 0;
  for (int i = 0; i < index; ++i) {
    const Field& before = Reader.document.fields[static_cast<size_t>(i)];
    // Adds 1 for each script button before this one: after a text field, a script button and a
    // submit button in a form, the next script button is number 1. The kind is tested too, because
    // ScriptButton alone would also accept a text field outside a form.
    button += before.kind == FieldKind::kButton && ScriptButton(before);
  }
  WriteStatus("Clicando...");
  PageResult result = ClickWithEngine(button);
  if (!result.ok) {
    platform::LogLine("engine click: " + result.failure + " (" + result.cause + ")");
    SayFailure(result.failure);
    return;
  }
  // Copied first, because result is moved from in the same call that needs the address.
  const std::string address = result.address;
  ArriveAt(std::move(result), address);
}

}  // namespace

void ActivateField(int index) {
  Field& field = FieldAt(index);
  // Tested here for every kind, since EditTextField, ChooseOption and SendForm don't look at
  // disabled themselves.
  if (field.disabled) {
    SayFailure(SpokenField(field));
    return;
  }
  switch (field.kind) {
    case FieldKind::kText:
    case FieldKind::kPassword:
    case FieldKind::kTextArea: EditTextField(index); break;
    case FieldKind::kCheckbox:
    case FieldKind::kRadio: ToggleField(index); break;
    case FieldKind::kSelect: ChooseOption(index); break;
    case FieldKind::kButton:
      if (field.type == "reset") {
        ResetForm(Reader.document, field.form);
        Reader.field = index;
        RefreshAfterFieldChange();
        Say("Formul\xe1rio redefinido.");
      } else if (ScriptButton(field)) {
        ClickScriptButton(index);
      } else {
        // The button's own index goes along as the submitter, so the submission is built for the
        // button that was pressed.
        SendForm(field.form, index);
      }
      break;
    case FieldKind::kHidden: break;
  }
}

}  // namespace navelo::internal
