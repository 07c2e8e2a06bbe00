// Forms: the fields a page holds, how they show on the rows and are spoken, and what sending a
// form asks of the site; forms that must be refused; forms too large or malformed to trust.
#include "navelo/forms.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "navelo/document.h"
#include "navelo/fetch.h"

namespace {

using navelo::Document;
using navelo::Field;
using navelo::FieldKind;
using navelo::Submission;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Two forms, which the tests reach by their place in the page: 0 is the search by GET, 1 the
// sign-up by POST. The sign-up mixes controls that are sent with ones that are not: an unticked
// box, a disabled field, a second submit button, an image and a reset. Accented letters are
// entities, so the literal itself is plain ASCII.
const char kSignUp[] = R"(<title>Cadastro</title>
<form action="/busca" method="get"><input type="hidden" name="fonte" value="topo">
<input type="search" name="q" placeholder="Buscar no site" value="ch&aacute; verde"><button>Buscar</button></form>
<form action="/cadastro?x=1#fim" method="POST" id="cadastro">
<p><label for="nome">Nome</label> <input id="nome" name="nome" value="Ana"></p>
<p><label><input type="checkbox" name="novidades" value="sim" checked> Quero receber novidades</label></p>
<p><label><input type="checkbox" name="ofertas"> Ofertas</label></p>
<p><select name="estado" aria-label="Estado"><option value="RJ">Rio de Janeiro<option value="SP" selected>S&atilde;o Paulo<option disabled>Marte</select></p>
<p><label>Cor <input type="radio" name="cor" value="azul" checked></label> <label>Verde <input type="radio" name="cor" value="verde"></label></p>
<p>Senha <input type="password" name="senha" title="Senha"></p>
<p><textarea name="msg">Linha um
Linha dois</textarea></p>
<div style="display:none"><input name="token" value="abc&#8594;123"></div>
<input name="apagado" value="x" disabled>
<button name="acao" value="enviar">Enviar cadastro</button> <input type="submit" name="acao" value="rascunho">
<input type="image" name="mapa" alt="Mapa">
<input type="reset">
</form>
<input name="fora" value="sem formulario" form="cadastro">
<input name="solto" value="de ninguem">
<label for="ninguem">R&oacute;tulo sem campo</label>)";

// Gives the index of the first field with this name at or after from, or -1 when there is none.
// Fields that share a name, as the two cor radios do, are told apart by searching again from the
// index after the first. Callers that cast the result straight to size_t count on the name being
// in the page.
int FieldNamed(const Document& document, const std::string& name, int from = 0) {
  for (size_t i = static_cast<size_t>(from); i < document.fields.size(); ++i) {
    if (document.fields[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Splits at & and at the first = of each piece, and leaves percent escapes and plus signs as they
// are, so expected values are written in encoded form. For a=1&b=2 the first round cuts at 3 and
// goes on from 4. An empty body gives no pairs.
Pairs Decoded(const std::string& encoded) {
  Pairs pairs;
  size_t start = 0;
  while (start < encoded.size()) {
    size_t end = encoded.find('&', start);
    if (end == std::string::npos) end = encoded.size();
    const std::string pair = encoded.substr(start, end - start);
    const size_t equals = pair.find('=');
    pairs.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    start = end + 1;
  }
  return pairs;
}

TEST(FormsTest, FieldsAreShownOnTheirRowsWithTheirLabelsAndSpokenWithTheirKinds) {
  const Document document = navelo::ParseHtmlPage(kSignUp, "https://loja.com.br/conta/");
  // Both texts are expected in Windows-1252, one byte for each letter, which lets the column check
  // below use the byte length of shown as its width. Names that occur twice, cor and acao, stand
  // for the first field that has them.
  const struct {
    const char* name;
    FieldKind kind;
    const char* shown;
    const char* spoken;
  } cases[] = {
      {"q", FieldKind::kText, "[Buscar no site: ch\xe1 verde]", "Buscar no site, campo de edi\xe7\xe3o, ch\xe1 verde"},
      {"nome", FieldKind::kText, "[Ana]", "Nome, campo de edi\xe7\xe3o, Ana"},
      {"novidades", FieldKind::kCheckbox, "[x]", "Quero receber novidades, caixa de sele\xe7\xe3o marcada"},
      {"ofertas", FieldKind::kCheckbox, "[ ]", "Ofertas, caixa de sele\xe7\xe3o n\xe3o marcada"},
      {"estado", FieldKind::kSelect, "[Estado: S\xe3o Paulo v]", "Estado, caixa de combina\xe7\xe3o, S\xe3o Paulo"},
      {"cor", FieldKind::kRadio, "(o)", "Cor, bot\xe3o de op\xe7\xe3o marcado"},
      {"senha", FieldKind::kPassword, "[Senha: ]", "Senha, campo de senha, vazio"},
      {"msg", FieldKind::kTextArea, "[Linha um Linha dois]", "campo de edi\xe7\xe3o, Linha um\nLinha dois"},
      {"acao", FieldKind::kButton, "[Enviar cadastro]", "Enviar cadastro, bot\xe3o"},
      {"mapa", FieldKind::kButton, "[Mapa]", "Mapa, bot\xe3o"},
      {"apagado", FieldKind::kText, "[x]", "campo de edi\xe7\xe3o, x, indispon\xedvel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int index = FieldNamed(document, c.name);
    ASSERT_GE(index, 0);
    const Field& field = document.fields[static_cast<size_t>(index)];
    EXPECT_EQ(field.kind, c.kind);
    EXPECT_EQ(navelo::FieldShownText(field), c.shown);
    EXPECT_EQ(navelo::SpokenField(field), c.spoken);
    ASSERT_GE(field.line, 0);
    // The row is UTF-8 and its columns count characters: the console's Windows-1252 form has
    // the field where its column says.
    navelo::Document shown = document;
    // ToConsoleText rewrites the document it is given, so it works on a copy and the UTF-8 rows
    // stay for the next case and for the row checked after the loop.
    navelo::ToConsoleText(shown);
    EXPECT_EQ(shown.lines[static_cast<size_t>(field.line)].text.substr(static_cast<size_t>(field.column - 1), std::string(c.shown).size()), c.shown);
  }
  // A row as the page shows it, the field in its place.
  const Field& box = document.fields[static_cast<size_t>(FieldNamed(document, "novidades"))];
  EXPECT_EQ(document.lines[static_cast<size_t>(box.line)].text, "[x] Quero receber novidades");
  // Hidden fields, and those the page hides, are sent but not shown.
  for (const char* name : {"fonte", "token"}) EXPECT_EQ(document.fields[static_cast<size_t>(FieldNamed(document, name))].line, -1) << name;
  // A field names its form by id from outside it; a field of no form belongs to none.
  EXPECT_EQ(document.fields[static_cast<size_t>(FieldNamed(document, "fora"))].form, 1);
  EXPECT_EQ(document.fields[static_cast<size_t>(FieldNamed(document, "solto"))].form, -1);
  ASSERT_EQ(document.forms.size(), 2u);
  EXPECT_EQ(document.forms[0].action, "https://loja.com.br/busca");
  EXPECT_EQ(document.forms[1].method, "post");
}

TEST(FormsTest, ASearchFormIsSentInTheQueryWithItsHiddenField) {
  Document document = navelo::ParseHtmlPage(kSignUp, "https://loja.com.br/conta/");
  // The reset input has no name either, but stands later in the page, so the search for an empty
  // name stops at this button.
  const int submitter = FieldNamed(document, "");  // the unnamed "Buscar" button
  // -2 is neither a field's index nor the -1 passed elsewhere for no submitter, so the comparison
  // below shows that SendsOnEnter wrote the variable.
  int viaEnter = -2;
  ASSERT_TRUE(navelo::SendsOnEnter(document, FieldNamed(document, "q"), viaEnter));
  EXPECT_EQ(viaEnter, submitter) << "Enter in the field sends by the form's first button";
  const Submission sent = navelo::BuildSubmission(document, 0, submitter);
  ASSERT_TRUE(sent.ok) << sent.failure;
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.url, "https://loja.com.br/busca?fonte=topo&q=ch%C3%A1+verde");
}

TEST(FormsTest, APostFormSendsItsSuccessfulControlsInDocumentOrder) {
  Document document = navelo::ParseHtmlPage(kSignUp, "https://loja.com.br/conta/");
  // The test writes the text in Windows-1252, where \xe9 is e with acute; the body must carry it
  // as C3 A9. The ampersand must come out as %26, or it would part the value in two.
  document.fields[static_cast<size_t>(FieldNamed(document, "nome"))].text = "Jos\xe9 & Cia";
  document.fields[static_cast<size_t>(FieldNamed(document, "senha"))].text = "s3nh@";
  // The inner search finds azul, the outer one starts after it and finds verde. Checking verde has
  // to clear azul, for one cor pair is expected in the body.
  navelo::CheckRadio(document, FieldNamed(document, "cor", FieldNamed(document, "cor") + 1));
  const Submission sent = navelo::BuildSubmission(document, 1, FieldNamed(document, "acao"));
  ASSERT_TRUE(sent.ok) << sent.failure;
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.url, "https://loja.com.br/cadastro?x=1");
  EXPECT_EQ(sent.contentType, "application/x-www-form-urlencoded");
  EXPECT_TRUE(sent.secret);
  // The order is the page's, so fora comes last, after the button. Missing are the unticked
  // ofertas, the disabled apagado, the submit button not used and solto, which has no form. The
  // line break in msg becomes CR LF, and the arrow in token, which has no byte in Windows-1252,
  // still arrives as three UTF-8 bytes.
  EXPECT_EQ(Decoded(sent.body), (Pairs{{"nome", "Jos%C3%A9+%26+Cia"},
                                       {"novidades", "sim"},
                                       {"estado", "SP"},
                                       {"cor", "verde"},
                                       {"senha", "s3nh%40"},
                                       {"msg", "Linha+um%0D%0ALinha+dois"},
                                       {"token", "abc%E2%86%92123"},
                                       {"acao", "enviar"},
                                       {"fora", "sem+formulario"}}));
  // The image button sends where it was clicked; the other submit button sends itself alone.
  const Submission byImage = navelo::BuildSubmission(document, 1, FieldNamed(document, "mapa"));
  EXPECT_NE(byImage.body.find("&mapa.x=0&mapa.y=0&"), std::string::npos) << byImage.body;
  EXPECT_EQ(byImage.body.find("acao="), std::string::npos);
  // Reset brings the page's values back.
  navelo::ResetForm(document, 1);
  EXPECT_EQ(document.fields[static_cast<size_t>(FieldNamed(document, "nome"))].text, "Ana");
  EXPECT_TRUE(document.fields[static_cast<size_t>(FieldNamed(document, "cor"))].checked);
}

TEST(FormsTest, TextIsSentInTheFormsCharset) {
  // The characters are chosen to part the character sets: c with cedilla and a with tilde exist in
  // all of those tried, the euro sign is byte 80 in Windows-1252 and A4 in ISO-8859-15, and the
  // last one, U+65E5, is in neither of the two. The braces mark where a case puts its attribute.
  const std::string form =
      "<form action='/f' method='post'{}><input name='n' value='a\xc3\xa7\xc3\xa3o \xe2\x82\xac \xe6\x97\xa5'>"
      "<input type='hidden' name='_charset_'></form>";
  const struct {
    const char* name;
    std::string attribute;
    std::string pageCharset;
    // A character the set lacks is sent as a numeric reference and then escaped: U+65E5 is 26085
    // in decimal, so &#26085; becomes %26%2326085%3B. The field named _charset_ has no value in
    // the page and is sent with the name of the set in use.
    std::string body;
  } cases[] = {
      {"a UTF-8 page", "", "utf-8", "n=a%C3%A7%C3%A3o+%E2%82%AC+%E6%97%A5&_charset_=utf-8"},
      {"a Windows-1252 page: what it lacks as a reference", "", "windows-1252", "n=a%E7%E3o+%80+%26%2326085%3B&_charset_=windows-1252"},
      {"accept-charset before the page's", " accept-charset='bogus iso-8859-15'", "utf-8",
       "n=a%E7%E3o+%A4+%26%2326085%3B&_charset_=iso-8859-15"},
      {"a UTF-16 page sends UTF-8", "", "utf-16le", "n=a%C3%A7%C3%A3o+%E2%82%AC+%E6%97%A5&_charset_=utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html = form;
    html.replace(html.find("{}"), 2, c.attribute);
    // The bytes given are UTF-8 in each case, whatever the charset says: read as Windows-1252 they
    // would give %C3%A3 for a with tilde, not the %E3 expected. The argument thus bears on
    // sending, not on how this text is read.
    const Document document = navelo::ParseHtmlPage(html, "http://s.com.br/", c.pageCharset);
    const Submission sent = navelo::BuildSubmission(document, 0, -1);
    ASSERT_TRUE(sent.ok);
    EXPECT_EQ(sent.body, c.body);
  }
}

TEST(FormsTest, TheFormsEncodingShapesThePostBody) {
  const std::string fields = "<input name='a' value='um \"dois\"'><textarea name='t\"x'>l1\nl2</textarea>";
  const Document multipart =
      navelo::ParseHtmlPage("<form method='post' enctype='multipart/form-data'>" + fields + "</form>", "http://s.com.br/");
  const Submission parts = navelo::BuildSubmission(multipart, 0, -1);
  ASSERT_TRUE(parts.ok);
  ASSERT_TRUE(parts.contentType.starts_with("multipart/form-data; boundary="));
  // The boundary is taken from the header and not fixed by the test; the body must use the same
  // one. The assertion above ensures that the first = is the one after boundary.
  const std::string boundary = parts.contentType.substr(parts.contentType.find('=') + 1);
  // A quote inside a name becomes %22, so that it cannot end the quoted name, while quotes in a
  // value stay as they are. The lone line feed of the textarea is sent as CR LF, and the closing
  // boundary has two more hyphens.
  EXPECT_EQ(parts.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\num \"dois\"\r\n--" +
                            boundary + "\r\nContent-Disposition: form-data; name=\"t%22x\"\r\n\r\nl1\r\nl2\r\n--" + boundary +
                            "--\r\n");
  const Document plain = navelo::ParseHtmlPage("<form method='post' enctype='text/plain'>" + fields + "</form>", "http://s.com.br/");
  const Submission text = navelo::BuildSubmission(plain, 0, -1);
  EXPECT_EQ(text.contentType, "text/plain; charset=utf-8");
  // In text/plain nothing is escaped: the quotes stay in both name and value, and each pair ends
  // with CR LF.
  EXPECT_EQ(text.body, "a=um \"dois\"\r\nt\"x=l1\r\nl2\r\n");
}

TEST(FormsTest, FormsThatCannotBeSentAreRefusedWithASentence) {
  const struct {
    const char* name;
    std::string action;
    std::string page;
    const char* failure;  // "" when it is sent
  } cases[] = {
      {"JavaScript", "javascript:enviar()", "https://s.com.br/", "Este formul\xe1rio precisa de JavaScript, que o Navelo n\xe3o executa."},
      {"a local file from a web page", "file:///etc/passwd", "https://s.com.br/",
       "Este formul\xe1rio leva a um arquivo do computador: n\xe3o foi enviado."},
      {"another scheme", "mailto:a@s.com.br", "https://s.com.br/",
       "Este formul\xe1rio leva a um endere\xe7o que n\xe3o \xe9 de uma p\xe1gina: n\xe3o foi enviado."},
      {"a local page's own file", "resposta.html", "/tmp/pagina.html", ""},
      {"no action: the page itself", "", "https://s.com.br/p?a=1#x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document document = navelo::ParseHtmlPage("<form action='" + c.action + "'><input name='q' value='1'></form>", c.page);
    const Submission sent = navelo::BuildSubmission(document, 0, -1);
    EXPECT_EQ(sent.ok, std::string(c.failure).empty());
    EXPECT_EQ(sent.failure, c.failure);
  }
  const Document none = navelo::ParseHtmlPage("<form><input name='q'></form>", "https://s.com.br/p?a=1#x");
  // A GET puts its fields in place of the address's query, so a=1 goes, and the fragment stays. A
  // field without a value is still sent, as q=.
  EXPECT_EQ(navelo::BuildSubmission(none, 0, -1).url, "https://s.com.br/p?q=#x");
  const Document local = navelo::ParseHtmlPage("<form action='resposta.html'><input name='q' value='1'></form>", "/tmp/pagina.html");
  EXPECT_EQ(navelo::BuildSubmission(local, 0, -1).url, "file:///tmp/resposta.html?q=1");
  EXPECT_EQ(navelo::LocalPath("file:///tmp/resposta.html?q=1"), "/tmp/resposta.html");
}

TEST(FormsTest, EnterSendsOnlyWhereABrowserWould) {
  // A lone text field sends without a button. With two, a submit button is needed, and a disabled
  // one does not count. A field of no form has nothing to send.
  const struct {
    const char* html;
    bool sends;
  } cases[] = {
      {"<form><input name='a'></form>", true},
      {"<form><input name='a'><input name='b'></form>", false},
      {"<form><input name='a'><input name='b'><input type='submit'></form>", true},
      {"<form><input name='a'><input name='b'><input type='submit' disabled></form>", false},
      {"<input name='a'>", false},
  };
  for (const auto& c : cases) {
    const Document document = navelo::ParseHtmlPage(c.html, "http://s.com.br/");
    int submitter = -2;
    EXPECT_EQ(navelo::SendsOnEnter(document, 0, submitter), c.sends) << c.html;
  }
}

TEST(FormsTest, HugeAndMalformedFormsStillRead) {
  std::string many = "<form action='/x'>";
  for (int i = 0; i < 10000; ++i) many += "<input name='c" + std::to_string(i) + "' value='" + std::to_string(i) + "'>";
  many += "</form><p>Depois do formul\xc3\xa1rio.</p>";
  const Document manyFields = navelo::ParseHtmlPage(many, "http://s.com.br/");
  EXPECT_EQ(manyFields.fields.size(), 10000u);
  EXPECT_EQ(manyFields.lines.back().text, "Depois do formul\xc3\xa1rio.");
  const std::string url = navelo::BuildSubmission(manyFields, 0, -1).url;
  EXPECT_TRUE(url.starts_with("http://s.com.br/x?c0=0&c1=1&")) << url.substr(0, 40);
  EXPECT_TRUE(url.ends_with("&c9998=9998&c9999=9999"));

  std::string options = "<form><select name='s'>";
  // No option is closed: in HTML the next option ends the one before it. None is selected either,
  // so the field shows the first, number 0.
  for (int i = 0; i < 100000; ++i) options += "<option>op\xc3\xa7\xc3\xa3o " + std::to_string(i);
  options += "</select></form>";
  const Document big = navelo::ParseHtmlPage(options, "http://s.com.br/");
  ASSERT_EQ(big.fields.size(), 1u);
  EXPECT_EQ(big.fields[0].options.size(), 100000u);
  EXPECT_EQ(big.lines[0].text, "[op\xc3\xa7\xc3\xa3o 0 v]");

  // Nested forms and labels that point nowhere: every field is read, and belongs to a form.
  const Document nested = navelo::ParseHtmlPage(
      "<form action='/a'><input name='x'><form action='/b'><input name='y'></form><input name='z'></form>"
      "<label for='nada'>R\xc3\xb3tulo</label><label for=''></label><input id='' name='w'>",
      "http://s.com.br/");
  // By the HTML rules a form inside a form is not opened as a second one, and the first closing
  // tag ends the outer. The test fixes the form of x and asks of y merely that it has one.
  ASSERT_EQ(nested.fields.size(), 4u);
  EXPECT_EQ(nested.fields[0].form, 0);
  EXPECT_GE(nested.fields[1].form, 0);
  // A label with an empty for must not attach itself to a field with an empty id.
  EXPECT_EQ(nested.fields[3].label, "");
  EXPECT_TRUE(navelo::BuildSubmission(nested, 0, -1).ok);
}

}  // namespace
