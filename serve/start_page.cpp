/*
 * Builds the start page as one HTML string from facts gathered elsewhere. It writes, in this
 * order, the served channels' table, the availability picture, the unserved channels, and a
 * request form with the inline script that turns the form into a URL. Text from the catalogue or
 * the facts goes into the page only through Escaped. The form's first values come from the first
 * channel and facts.formStart and facts.formEnd.
 */
#include "serve/start_page.h"

namespace {

// Replaces the five characters that could end an element or a quoted attribute, byte by byte:
// "a<b" becomes "a&lt;b". The bytes of a multi-byte UTF-8 character are all at or above 0x80, so
// they never match a case and pass through unchanged.
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Every table cell goes through Escaped, so a code or reason holding "<" or "&" shows as text.
std::string Cell(const std::string& text) {
    return "<td>" + Escaped(text) + "</td>";
}

// Builds the URL of the form's request as its fields change, leaving out empty fields; the
// first channel's first minute to begin with.
constexpr const char* kScript = R"JS(
(function () {
  var form = document.getElementById('request');
  var link = document.getElementById('request-url');
  function build() {
    var service = form.elements['service'].value;
    var names = ['net', 'sta', 'loc', 'cha', 'start', 'end', 'format'];
    var parts = [];
    names.forEach(function (name) {
      var value = form.elements[name].value.trim();
      if (value !== '') parts.push(name + '=' + encodeURIComponent(value).replace(/%2C/g, ','));
    });
    var url = form.getAttribute('data-base') + '/fdsnws/' + service + (parts.length ? '?' + parts.join('&') : '');
    link.href = url;
    link.textContent = url;
  }
  form.elements['service'].addEventListener('change', function () {
    var format = form.elements['format'];
    format.value = form.elements['service'].value.indexOf('dataselect') === 0 ? 'miniseed' : 'text';
    build();
  });
  form.addEventListener('input', build);
  form.addEventListener('submit', function (event) { event.preventDefault(); window.location = link.href; });
  build();
})();
)JS";

}  // namespace

// Appends the sections in a fixed order. The script looks up the form and the link by id, so it
// comes last, after both exist in the page.
std::string StartPageHtml(const StartPageFacts& facts) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>korvane archive</title>\n"
        "<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
        "td,th{border:1px solid #ccc;padding:2px 8px;text-align:left}img{max-width:100%}"
        "label{margin-right:1em}</style>\n</head>\n<body>\n<h1>korvane archive</h1>\n"
        "<p>FDSN web services: <a href=\"fdsnws/dataselect/1/application.wadl\">dataselect</a>, "
        "<a href=\"fdsnws/availability/1/application.wadl\">availability</a>.</p>\n";
    html +=
        "<h2>Channels</h2>\n<table id=\"channels\">\n<tr><th>Network</th><th>Station</th>"
        "<th>Location</th><th>Channel</th><th>Earliest</th><th>Latest</th><th>Coverage "
        "%</th></tr>\n";
    // Rows follow facts.channels, which is already in order of codes; this loop does not sort.
    for (const StartPageChannel& channel : facts.channels) {
        // An empty location code is shown as "--", the FDSN way of writing it, so that the cell is
        // not blank.
        html += "<tr class=\"channel\">" + Cell(channel.codes.network) +
                Cell(channel.codes.station) +
                Cell(channel.codes.location.empty() ? "--" : channel.codes.location) +
                Cell(channel.codes.channel) + Cell(channel.earliest) + Cell(channel.latest) +
                Cell(channel.coverage) + "</tr>\n";
    }
    html += "</table>\n";
    // The table with its header row is written even when there are no channels, and this note is
    // added below it.
    if (facts.channels.empty()) html += "<p>No channel is served.</p>\n";
    html +=
        "<h2>Availability</h2>\n<p><img id=\"picture\" src=\"availability.svg\" "
        "alt=\"the spans of every channel, gaps in red\"></p>\n";
    html += "<h2>Not served</h2>\n";
    // With nothing unserved, a sentence replaces the table, so no empty table is shown.
    if (facts.unserved.empty()) {
        html += "<p>Every channel of the catalogue is served.</p>\n";
    } else {
        html += "<table id=\"unserved\">\n<tr><th>Station</th><th>Channel</th><th>Why</th></tr>\n";
        // Each row gives the station and channel names and the reason the channel has no codes.
        for (const ServedChannel& channel : facts.unserved)
            html += "<tr>" + Cell(channel.name.station) + Cell(channel.name.channel) +
                    Cell(channel.codes.reason) + "</tr>\n";
        html += "</table>\n";
    }
    // Null when no channel is served, so that net, sta, loc and cha start empty rather than
    // reading past the end of the vector.
    const StartPageChannel* first = facts.channels.empty() ? nullptr : &facts.channels.front();
    // Form values are escaped like cell text, because a quote in a code would otherwise end the
    // value attribute.
    const auto value = [&](const std::string& text) { return " value=\"" + Escaped(text) + "\""; };
    // data-base holds baseUrl, with no trailing "/", and the script appends "/fdsnws/" and the
    // service. With a base of B, net=XX and sta=ABC, it builds
    // B/fdsnws/dataselect/1/query?net=XX&sta=ABC. Empty fields are dropped, and "%2C" is turned
    // back into "," so code lists stay readable. Format starts as "miniseed" to match the first
    // option, dataselect. Choosing a service sets it to "miniseed" for dataselect and to "text"
    // otherwise.
    html +=
        "<h2>Request</h2>\n<form id=\"request\" data-base=\"" + Escaped(facts.baseUrl) +
        "\">\n"
        "<label>Service <select name=\"service\">"
        "<option value=\"dataselect/1/query\">dataselect</option>"
        "<option value=\"availability/1/query\">availability query</option>"
        "<option value=\"availability/1/extent\">availability extent</option></select></label>\n"
        "<label>net <input name=\"net\" size=\"3\"" +
        value(first ? first->codes.network : "") +
        "></label>\n"
        "<label>sta <input name=\"sta\" size=\"6\"" +
        value(first ? first->codes.station : "") +
        "></label>\n"
        "<label>loc <input name=\"loc\" size=\"3\"" +
        value(first ? (first->codes.location.empty() ? "--" : first->codes.location) : "") +
        "></label>\n"
        "<label>cha <input name=\"cha\" size=\"4\"" +
        value(first ? first->codes.channel : "") +
        "></label>\n"
        "<label>start <input name=\"start\" size=\"20\"" +
        value(facts.formStart) +
        "></label>\n"
        "<label>end <input name=\"end\" size=\"20\"" +
        value(facts.formEnd) +
        "></label>\n"
        "<label>format <input name=\"format\" size=\"8\" value=\"miniseed\"></label>\n"
        "<button type=\"submit\">Get</button>\n</form>\n"
        "<p><a id=\"request-url\" href=\"#\"></a></p>\n<script>" +
        std::string(kScript) + "</script>\n</body>\n</html>\n";
    return html;
}
