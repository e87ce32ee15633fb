// The plain libldap program the client is measured against: a one-level search of a container in
// pages of 1,000, each entry's DN and objectClass read, on a connection the caller made.
#pragma once

#include <benchmark/benchmark.h>
#include <ldap.h>

// Entries read, or -1 when a page failed. requests, when given, counts the pages asked for.
inline long PagedSearchAll(LDAP* ld, const char* container, long* requests = nullptr) {
    long objects = 0;
    berval cookie{0, nullptr};
    const char* attrs[] = {"objectClass", nullptr};
    do {
        LDAPControl* page = nullptr;
        ldap_create_page_control(ld, 1000, &cookie, 1, &page);
        LDAPControl* ctrls[] = {page, nullptr};
        LDAPMessage* res = nullptr;
        if (requests) ++*requests;
        int rc = ldap_search_ext_s(ld, container, LDAP_SCOPE_ONELEVEL, "(objectClass=*)",
                                   const_cast<char**>(attrs), 0, ctrls, nullptr, nullptr, 0, &res);
        ldap_control_free(page);
        ber_memfree(cookie.bv_val);
        cookie = {0, nullptr};
        if (rc != LDAP_SUCCESS) {
            ldap_msgfree(res);
            return -1;
        }
        for (LDAPMessage* m = ldap_first_entry(ld, res); m; m = ldap_next_entry(ld, m)) {
            char* dn = ldap_get_dn(ld, m);
            berval** oc = ldap_get_values_len(ld, m, "objectClass");
            benchmark::DoNotOptimize(dn[0]);
            ldap_value_free_len(oc);
            ldap_memfree(dn);
            ++objects;
        }
        LDAPControl** back = nullptr;
        ldap_parse_result(ld, res, &rc, nullptr, nullptr, nullptr, &back, 0);
        if (LDAPControl* pc = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, back, nullptr)) {
            ber_int_t estimate;
            ldap_parse_pageresponse_control(ld, pc, &estimate, &cookie);
        }
        ldap_controls_free(back);
        ldap_msgfree(res);
    } while (cookie.bv_len > 0);
    return objects;
}
