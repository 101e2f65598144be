/done
