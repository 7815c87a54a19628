#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The example alerting rules: promtool accepts them, and they alert for the hosts they should
# and for no other (alert_rules_cases.yml).
set -euo pipefail
rules=$1 cases=$2
if ! command -v promtool >/dev/null; then
    echo "promtool is not installed: skipped"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$rules" "$tmp/korvane-alerts.yml"
cp "$cases" "$tmp/cases.yml"
promtool check rules "$tmp/korvane-alerts.yml"
promtool test rules "$tmp/cases.yml"
