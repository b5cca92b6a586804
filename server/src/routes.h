#pragma once
// Every route the server answers, as the OpenAPI document lists them.

#include <array>
#include <string_view>

namespace server {

struct Route {
    std::string_view method;  // "get" or "post", as the document spells it
    std::string_view path;
};

inline constexpr std::array<Route, 15> kRoutes = {{
    {"get", "/api/health"},
    {"get", "/api/version"},
    {"get", "/api/openapi.json"},
    {"post", "/api/tolvane1/equal"},
    {"post", "/api/tolvane1/cooling"},
    {"post", "/api/tolvane1/profile"},
    {"post", "/api/tolvane1/size"},
    {"post", "/api/tolvane1/record"},
    {"get", "/api/tolvane1/equal.txt"},
    {"get", "/api/tolvane1/cooling.txt"},
    {"post", "/api/second/click"},
    {"post", "/api/second/record"},
    {"get", "/api/second/click.txt"},
    {"post", "/api/tolvane1/sweep"},
    {"post", "/api/second/sweep"},
}};

// The document itself, kept in server/openapi.json and built in.
std::string_view openApiDocument();

}  // namespace server
