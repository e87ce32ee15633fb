/* What the picker's snapshot of a container needs from the directory, with libldap alone: connect
 * (and bind, simple, when given a name and a password file) as the picker does, one-level paged
 * search of the container in pages of 1,000 reading DN and objectClass, and each entry's name
 * (its RDN value) printed on a line of its own.
 *   plain_listing URI CONTAINER-DN [BIND-DN PASSWORD-FILE]
 */
#include <ldap.h>

#include <stdio.h>
#include <string.h>

static int bind_simple(LDAP* ld, const char* dn, const char* password_file) {
    char secret[256];
    FILE* f = fopen(password_file, "r");
    if (!f) return LDAP_OTHER;
    size_t n = fread(secret, 1, sizeof secret - 1, f);
    fclose(f);
    while (n > 0 && (secret[n - 1] == '\n' || secret[n - 1] == '\r'))
        n--;
    struct berval cred = {(ber_len_t)n, secret};
    int rc = ldap_sasl_bind_s(ld, dn, LDAP_SASL_SIMPLE, &cred, NULL, NULL, NULL);
    memset(secret, 0, sizeof secret);
    return rc;
}

/* The value of the entry's first RDN, written to out; 0 when the DN does not parse. */
static int print_name(const char* dn) {
    LDAPDN parsed = NULL;
    if (ldap_str2dn(dn, &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !parsed || !parsed[0])
        return 0;
    struct berval* v = &parsed[0][0]->la_value;
    fwrite(v->bv_val, 1, v->bv_len, stdout);
    putchar('\n');
    ldap_dnfree(parsed);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        fprintf(stderr, "usage: plain_listing URI CONTAINER-DN [BIND-DN PASSWORD-FILE]\n");
        return 2;
    }
    LDAP* ld = NULL;
    int version = LDAP_VERSION3;
    if (ldap_initialize(&ld, argv[1]) != LDAP_SUCCESS) return 2;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    int rc = ldap_connect(ld);
    if (rc == LDAP_SUCCESS && argc == 5) rc = bind_simple(ld, argv[3], argv[4]);
    if (rc != LDAP_SUCCESS) {
        fprintf(stderr, "plain_listing: %s\n", ldap_err2string(rc));
        return 2;
    }
    char* attrs[] = {"objectClass", NULL};
    struct berval cookie = {0, NULL};
    long entries = 0;
    do {
        LDAPControl* page = NULL;
        ldap_create_page_control(ld, 1000, &cookie, 1, &page);
        LDAPControl* ctrls[] = {page, NULL};
        LDAPMessage* res = NULL;
        rc = ldap_search_ext_s(ld, argv[2], LDAP_SCOPE_ONELEVEL, "(objectClass=*)", attrs, 0, ctrls,
                               NULL, NULL, 0, &res);
        ldap_control_free(page);
        ber_memfree(cookie.bv_val);
        cookie.bv_val = NULL;
        cookie.bv_len = 0;
        if (rc != LDAP_SUCCESS) {
            fprintf(stderr, "plain_listing: %s\n", ldap_err2string(rc));
            ldap_msgfree(res);
            return 2;
        }
        for (LDAPMessage* m = ldap_first_entry(ld, res); m; m = ldap_next_entry(ld, m)) {
            char* dn = ldap_get_dn(ld, m);
            struct berval** oc = ldap_get_values_len(ld, m, "objectClass");
            if (dn && oc && print_name(dn)) entries++;
            ldap_value_free_len(oc);
            ldap_memfree(dn);
        }
        LDAPControl** back = NULL;
        ldap_parse_result(ld, res, &rc, NULL, NULL, NULL, &back, 0);
        LDAPControl* pc = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, back, NULL);
        if (pc) {
            ber_int_t estimate;
            ldap_parse_pageresponse_control(ld, pc, &estimate, &cookie);
        }
        ldap_controls_free(back);
        ldap_msgfree(res);
    } while (cookie.bv_len > 0);
    ldap_unbind_ext_s(ld, NULL, NULL);
    return entries > 0 ? 0 : 1;
}
