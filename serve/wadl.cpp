/*
 * Writes a WADL document for the dataselect or the availability service as plain text. Each query
 * resource lists one parameter per entry of AcceptedParameters for its FdsnService, so the
 * document follows whatever the request parser accepts. Both services also get version and
 * application.wadl resources that only answer GET.
 */
#include "serve/wadl.h"

#include "serve/fdsn_request.h"

namespace {

// GET takes the parameters in the query string; POST takes a text/plain body. Both share the same
// response list.
std::string QueryResource(const char* path, FdsnService service, const char* dataType) {
    std::string parameters;
    for (const AcceptedParameter& parameter : AcceptedParameters(service))
        parameters += "          <param name=\"" + parameter.name + "\" style=\"query\" type=\"" +
                      parameter.type + "\"/>\n";
    // A status of 200 carries the service's data type. The status attribute lists the no-data and
    // error codes together, separated by spaces, and all of them answer in text/plain.
    const std::string responses =
        std::string("        <response status=\"200\"><representation mediaType=\"") + dataType +
        "\"/></response>\n"
        "        <response status=\"204 400 404 413 500 503\"><representation "
        "mediaType=\"text/plain\"/></response>\n";
    return std::string("    <resource path=\"") + path +
           "\">\n"
           "      <method name=\"GET\">\n        <request>\n" +
           parameters + "        </request>\n" + responses +
           "      </method>\n"
           "      <method name=\"POST\">\n        <request><representation "
           "mediaType=\"text/plain\"/></request>\n" +
           responses + "      </method>\n    </resource>\n";
}

// A resource with a single GET method whose only response is 200 with `mediaType`; it takes no
// parameters.
std::string PlainResource(const char* path, const char* mediaType) {
    return std::string("    <resource path=\"") + path +
           "\">\n      <method name=\"GET\"><response status=\"200\"><representation mediaType=\"" +
           mediaType + "\"/></response></method>\n    </resource>\n";
}

}  // namespace

// kDataselect gets one query resource; any other value gets the availability query and extent
// resources.
std::string WadlOf(WadlService service, const std::string& serviceUrl) {
    std::string resources;
    if (service == WadlService::kDataselect) {
        resources = QueryResource("query", FdsnService::kDataselect, "application/vnd.fdsn.mseed");
    } else {
        resources = QueryResource("query", FdsnService::kAvailabilityQuery, "text/plain") +
                    QueryResource("extent", FdsnService::kAvailabilityExtent, "text/plain");
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<application xmlns=\"http://wadl.dev.java.net/2009/02\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
           "  <resources base=\"" +
           serviceUrl + "\">\n" + resources + PlainResource("version", "text/plain") +
           PlainResource("application.wadl", "application/xml") +
           "  </resources>\n</application>\n";
}
